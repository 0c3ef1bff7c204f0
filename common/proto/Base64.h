#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vorkel::Common {

using Bytes = std::vector<uint8_t>;

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsStringView(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

namespace Base64 {

// Standard alphabet ('+', '/'), '=' padding, no line breaks.
std::string Encode(std::span<const uint8_t> bytes);

// Decodes standard base64. White space between characters is skipped; anything else outside the alphabet, a
// wrong length or misplaced padding is a FormatError. URL-safe text ('-', '_') is therefore refused.
Bytes Decode(std::string_view text);

// The URL-safe form keeps the '=' padding: '+' becomes '-' and '/' becomes '_'.
std::string ToUrlSafe(std::string_view standardBase64);

bool IsBlank(std::string_view text);

}  // namespace Base64
}  // namespace Vorkel::Common
