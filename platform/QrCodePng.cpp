/*
 * Turns text into a PNG in three steps: libqrencode builds the module matrix, dark modules are
 * painted as black squares into a buffer of grey pixels that starts white, and libpng compresses
 * the buffer row by row into a byte vector through a callback.
 */
#include "platform/QrCodePng.h"

#include <png.h>
#include <qrencode.h>

#include <memory>
#include <string>
#include <vector>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto {
namespace {

// The symbol is allocated by libqrencode and has to be released by its own function, not by
// delete.
struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

Bytes QrCodePng::Render(std::string_view text) {
  const std::string data(text);
  std::unique_ptr<QRcode, QrCodeFree> code(QRcode_encodeData(
      static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_L));
  if (!code) throw ApplicationError("The text does not fit into a QR code.");

  // A 29-module symbol gives 29 + 2 * 4 = 37 modules, so 37 * 3 = 111 pixels a side.
  const int modules = code->width + 2 * kQuietZoneModules;
  const auto side = static_cast<png_uint_32>(modules * kPixelsPerModule);
  std::vector<png_byte> rows(static_cast<size_t>(side) * side, 0xFF);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Bit 0 alone tells dark from light; libqrencode keeps other facts about the module in the
      // higher bits.
      if ((code->data[y * code->width + x] & 1) == 0) continue;
      for (int dy = 0; dy < kPixelsPerModule; ++dy) {
        const size_t row = static_cast<size_t>((y + kQuietZoneModules) * kPixelsPerModule + dy) * side;
        for (int dx = 0; dx < kPixelsPerModule; ++dx) {
          rows[row + static_cast<size_t>((x + kQuietZoneModules) * kPixelsPerModule + dx)] = 0x00;
        }
      }
    }
  }

  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    throw ApplicationError("The PNG writer cannot be made.");
  }
  // An error in the libpng calls below jumps back here with a non-zero result, and the writer is
  // released before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ApplicationError("The QR code image cannot be written.");
  }
  png_set_write_fn(png, &out, AppendToBytes, NoFlush);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < side; ++y) png_write_row(png, &rows[static_cast<size_t>(y) * side]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace Vorkel::Common::Crypto
