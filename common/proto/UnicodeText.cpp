#include "common/proto/UnicodeText.h"

#include <optional>

namespace Vorkel::Common::UnicodeText {
namespace {

// The length and value of the UTF-8 code point at the start of the text, or none when it is not
// well-formed. No white space lies beyond the three-byte range, so longer sequences need no decoding.
std::optional<std::pair<size_t, char32_t>> CodePointAt(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length;
  char32_t codePoint;
  if (lead < 0x80) {
    return std::pair<size_t, char32_t>{1, lead};
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  return std::pair{length, codePoint};
}

// The length of the white-space code point at the start, or 0 when the text does not start with one.
size_t WhiteSpaceAtFront(std::string_view text) {
  if (text.empty()) return 0;
  const auto codePoint = CodePointAt(text);
  return codePoint && IsWhiteSpace(codePoint->second) ? codePoint->first : 0;
}

// The same at the end: step back over continuation bytes to the code point's first byte.
size_t WhiteSpaceAtBack(std::string_view text) {
  size_t start = text.size();
  for (size_t steps = 0; start > 0 && steps < 3; ++steps) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  const size_t length = text.size() - start;
  return length > 0 && WhiteSpaceAtFront(text.substr(start)) == length ? length : 0;
}

}  // namespace

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool IsBlank(std::string_view utf8) { return Trim(utf8).empty(); }

std::string_view Trim(std::string_view utf8) {
  while (const size_t length = WhiteSpaceAtFront(utf8)) utf8.remove_prefix(length);
  while (const size_t length = WhiteSpaceAtBack(utf8)) utf8.remove_suffix(length);
  return utf8;
}

std::string ToLowerAscii(std::string_view utf8) {
  std::string lowered(utf8);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace Vorkel::Common::UnicodeText
