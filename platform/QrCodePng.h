#pragma once

#include <string_view>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Crypto {

// A QR code (error correction L, smallest version that holds the text, 8-bit mode without ECI) as a PNG
// image: 3 pixels per module, black on white, with the 4-module quiet zone.
struct QrCodePng {
  static constexpr int kPixelsPerModule = 3;
  static constexpr int kQuietZoneModules = 4;

  static Bytes Render(std::string_view text);
};

}  // namespace Vorkel::Common::Crypto
