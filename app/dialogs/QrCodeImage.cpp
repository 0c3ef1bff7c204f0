/*
 * Encodes a text with libqrencode, paints its modules into a grayscale image and returns that as a
 * base64 PNG. Fits and PngDataUrl share Encode, so they agree on which texts can be encoded.
 */
#include "app/dialogs/QrCodeImage.h"

#include <qrencode.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Tavri::App::PasswordManager::Components {

namespace {

// Version 0 lets the library pick the symbol size; the result is null when encoding fails.
std::unique_ptr<QRcode, void (*)(QRcode*)> Encode(const std::string& text) {
  return {QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), QRcode_free};
}

}  // namespace

bool QrCodeImage::Fits(const std::string& text) { return Encode(text) != nullptr; }

std::string QrCodeImage::PngDataUrl(const std::string& text, int size) {
  const auto code = Encode(text);
  if (!code) {
    throw std::runtime_error("The QR code text is too long to be shown as a QR code.");
  }
  constexpr int QuietZone = 4;
  const int modules = code->width + 2 * QuietZone;
  // Rounds down to whole pixels: 29 modules plus the border make 37, so size 300 gives scale 8 and
  // an image 296 pixels wide. A size below the module count still gets scale 1.
  const int scale = std::max(1, size / modules);
  QImage image(modules * scale, modules * scale, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The lowest bit of a module's byte is its colour, 1 for dark.
      if ((code->data[y * code->width + x] & 1) == 0) {
        continue;
      }
      for (int dy = 0; dy < scale; ++dy) {
        uchar* line = image.scanLine((y + QuietZone) * scale + dy);
        std::fill_n(line + (x + QuietZone) * scale, scale, 0);
      }
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

}  // namespace Tavri::App::PasswordManager::Components
