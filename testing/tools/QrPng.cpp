/*
 * Encodes text as a QR code and paints each dark module as a square block of black pixels on a
 * white grayscale image, then saves it as PNG. Encoding or saving failures throw.
 */
#include "testing/tools/QrPng.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

#include <QImage>
#include <QString>

namespace Tavri::Testing {

void WriteQrPng(const std::string& text, const std::filesystem::path& file) {
  constexpr int Scale = 6;
  constexpr int QuietZone = 4;
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) {
    throw std::runtime_error("The text cannot be made into a QR code.");
  }
  // The quiet zone counts on both sides: a 21-module code gives (21 + 8) * 6 = 174 pixels.
  const int side = (code->width + 2 * QuietZone) * Scale;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Only the lowest bit holds the colour; the higher bits describe the module's role.
      if ((code->data[y * code->width + x] & 1) == 0) {
        continue;
      }
      for (int dy = 0; dy < Scale; ++dy) {
        for (int dx = 0; dx < Scale; ++dx) {
          image.setPixel((x + QuietZone) * Scale + dx, (y + QuietZone) * Scale + dy, qRgb(0, 0, 0));
        }
      }
    }
  }
  if (!image.save(QString::fromStdString(file.string()), "PNG")) {
    throw std::runtime_error("Cannot write " + file.string());
  }
}

}  // namespace Tavri::Testing
