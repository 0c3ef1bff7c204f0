#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Vorkel::Common::Extensions {

struct ByteArrayExtensions {
  // Standard base64 with '=' padding to a multiple of four characters.
  static std::string ToString64(std::span<const uint8_t> bytes);
};

}  // namespace Vorkel::Common::Extensions
