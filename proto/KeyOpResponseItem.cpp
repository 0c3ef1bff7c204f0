#include "proto/KeyOpResponseItem.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/proto/Utils.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::AsBytes;
using Vorkel::Common::Bytes;

namespace {

// The next UTF-8 code point, or none when the bytes are not well-formed UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length;
  char32_t codePoint;
  if (lead < 0x80) {
    length = 1;
    codePoint = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
  } else {
    return std::nullopt;  // No white space lies beyond the three-byte range.
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  text.remove_prefix(length);
  return codePoint;
}

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsBlank(std::string_view text) {
  while (!text.empty()) {
    const auto codePoint = NextCodePoint(text);
    if (!codePoint || !IsWhiteSpace(*codePoint)) return false;
  }
  return true;
}

}  // namespace

Bytes KeyOpResponseItem::IdBytes(const Proto::KeyOpResponseItem& item) {
  const auto bytes = AsBytes(item.identity_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpResponseItem::NewAdBytes(const Proto::KeyOpResponseItem& item) {
  const auto bytes = AsBytes(item.new_associated_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes KeyOpResponseItem::NewAdIdBytes(const Proto::KeyOpResponseItem& item) {
  return Vorkel::Common::Proto::Utils::Combine(AsBytes(item.new_associated_data_bytes()),
                                               AsBytes(item.identity_data_bytes()));
}

bool KeyOpResponseItem::IsError(const Proto::KeyOpResponseItem& item) {
  return !IsBlank(item.error_message());
}

}  // namespace Tavri::Proto::Records
