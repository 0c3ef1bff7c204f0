/*
 * Turns optional UTF-8 text into bytes, GUIDs and shortened or lower-cased strings. DecodeAt is
 * the base of the text work: Trim, ToLower, ToShortStr and the GUID parser for hexadecimal numbers
 * walk a text with it, one character or one malformed byte at a time. ToGuid and ToGuidNull share
 * TryParseGuid, which trims, picks a parser by length and enclosing brackets, and reports failure
 * as an empty result; ToGuid turns that into an exception. Nothing is kept between calls, but
 * lower-casing reads the global C++ locale.
 */
#include "common/crypto/StringExtensions.h"

#include <locale>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Extensions {
namespace {

constexpr size_t kShortStrUnits = 8;

// The length is at least 1 even for a bad byte, so a loop that adds it to its position comes to an
// end. When valid is false, codePoint holds the raw byte and must not be used as a character.
struct Utf8Char {
  char32_t codePoint;
  size_t length;
  bool valid;
};

// A byte that does not start a well-formed sequence is reported as invalid and taken on its own, so that
// broken UTF-8 passes through unchanged instead of failing.
Utf8Char DecodeAt(std::string_view text, size_t pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  // Sequence length, payload bits of the lead byte and the smallest code point that needs this length.
  size_t length = 4;
  char32_t codePoint = lead & 0x07;
  char32_t smallest = 0x10000;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) != 0xF0) {
    // Continuation bytes (0x80 to 0xBF) and leads from 0xF8 up end here, as none of them can start
    // a sequence.
    return {lead, 1, false};
  }
  // Checked before the loop, which would otherwise read past the end of a text cut off inside a
  // character.
  if (pos + length > text.size()) return {lead, 1, false};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return {lead, 1, false};
    // Each continuation byte adds six bits: for 0xC3 0x84 the lead gives 3, and 3 << 6 | 4 is
    // 0xC4.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Refuses overlong forms such as 0xC0 0x80, which decodes to 0 although two bytes are meant for
  // 0x80 and above, as well as surrogates. A valid result is therefore a Unicode scalar value,
  // which AppendUtf8 requires.
  if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return {lead, 1, false};
  }
  return {codePoint, length, true};
}

// The Unicode white-space characters (category Zs, Zl, Zp and the control characters that act as space).
bool IsWhiteSpace(const Utf8Char& ch) {
  if (!ch.valid) return false;
  const char32_t c = ch.codePoint;
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view Trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const auto ch = DecodeAt(text, start);
    if (!IsWhiteSpace(ch)) break;
    start += ch.length;
  }
  text.remove_prefix(start);
  // The end is found by scanning forward, since characters differ in length and are decoded from
  // their lead byte. It moves behind each character that is not white space, so for "a b  " it
  // stops at 3.
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto ch = DecodeAt(text, pos);
    pos += ch.length;
    if (!IsWhiteSpace(ch)) end = pos;
  }
  return text.substr(0, end);
}

std::string ToLower(std::string_view text) {
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const auto ch = DecodeAt(text, pos);
    if (ch.valid) {
      StringExtensions::AppendUtf8(out,
                                   static_cast<char32_t>(ctype.tolower(static_cast<wchar_t>(ch.codePoint))));
    } else {
      // A malformed byte is copied as it is; encoding its value as a code point would turn 0xFF
      // into two bytes.
      out += text[pos];
    }
    pos += ch.length;
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads pairs of hexadecimal digits into consecutive bytes of the GUID.
bool ReadHexBytes(std::string_view digits, Guid& guid, size_t firstByte) {
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int high = HexValue(digits[i]);
    const int low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) return false;
    // i counts digits, so "a1" at i = 2 goes to byte firstByte + 1 as 10 * 16 + 1 = 0xA1.
    guid.bytes[firstByte + i / 2] = static_cast<uint8_t>(high * 16 + low);
  }
  return digits.size() % 2 == 0;
}

// The caller passes exactly 32 characters; more digits would write past the 16 bytes.
std::optional<Guid> ParsePlain(std::string_view text) {
  Guid guid;
  if (!ReadHexBytes(text, guid, 0)) return std::nullopt;
  return guid;
}

// Needs exactly 36 characters, since the group offsets are fixed and reach up to the last of them.
std::optional<Guid> ParseHyphenated(std::string_view text) {
  constexpr size_t kGroupStarts[] = {0, 9, 14, 19, 24};
  constexpr size_t kGroupLengths[] = {8, 4, 4, 4, 12};
  Guid guid;
  size_t byte = 0;
  for (size_t group = 0; group < 5; ++group) {
    const size_t start = kGroupStarts[group];
    if (group > 0 && text[start - 1] != '-') return std::nullopt;
    if (!ReadHexBytes(text.substr(start, kGroupLengths[group]), guid, byte)) return std::nullopt;
    // Two digits make a byte, so the groups begin at bytes 0, 4, 6, 8 and 10.
    byte += kGroupLengths[group] / 2;
  }
  return guid;
}

// Walks the braced form of hexadecimal numbers:
// {0xdddddddd,0xdddd,0xdddd,{0xdd,0xdd,0xdd,0xdd,0xdd,0xdd,0xdd,0xdd}}.
class HexNumberReader {
 public:
  explicit HexNumberReader(std::string_view text) : rest_(text) {}

  bool Take(char expected) {
    if (rest_.empty() || rest_.front() != expected) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // A "0x" number of 1 to maxDigits digits, written big-endian into the GUID.
  bool TakeNumber(size_t maxDigits, Guid& guid, size_t firstByte) {
    if (rest_.size() < 2 || rest_[0] != '0' || (rest_[1] != 'x' && rest_[1] != 'X')) return false;
    rest_.remove_prefix(2);
    size_t digits = 0;
    uint32_t value = 0;
    while (digits < rest_.size() && HexValue(rest_[digits]) >= 0) {
      // Refusing the first digit beyond maxDigits, which is at most 8 here, keeps value within its
      // 32 bits.
      if (digits == maxDigits) return false;
      value = value * 16 + static_cast<uint32_t>(HexValue(rest_[digits]));
      ++digits;
    }
    if (digits == 0) return false;
    rest_.remove_prefix(digits);
    const size_t byteCount = maxDigits / 2;
    for (size_t i = 0; i < byteCount; ++i) {
      // The number is right-aligned in its field: 0x1 with maxDigits 4 gives byteCount 2 and the
      // bytes 0x00, 0x01.
      guid.bytes[firstByte + i] = static_cast<uint8_t>(value >> (8 * (byteCount - 1 - i)));
    }
    return true;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  // A view into the caller's string, which must outlive the reader.
  std::string_view rest_;
};

std::optional<Guid> ParseHexNumbers(std::string_view text) {
  // White space is dropped wherever it stands, so the reader needs no rule for it. The reader
  // below holds a view of this string.
  std::string compact;
  for (size_t pos = 0; pos < text.size();) {
    const auto ch = DecodeAt(text, pos);
    if (!IsWhiteSpace(ch)) compact.append(text.substr(pos, ch.length));
    pos += ch.length;
  }
  Guid guid;
  HexNumberReader reader(compact);
  // The chain stops at the first mismatch; bytes already written are discarded with the local
  // GUID.
  bool ok = reader.Take('{') && reader.TakeNumber(8, guid, 0) && reader.Take(',') &&
            reader.TakeNumber(4, guid, 4) && reader.Take(',') && reader.TakeNumber(4, guid, 6) &&
            reader.Take(',') && reader.Take('{');
  for (size_t i = 0; ok && i < 8; ++i) {
    ok = (i == 0 || reader.Take(',')) && reader.TakeNumber(2, guid, 8 + i);
  }
  ok = ok && reader.Take('}') && reader.Take('}') && reader.AtEnd();
  if (!ok) return std::nullopt;
  return guid;
}

std::optional<Guid> TryParseGuid(std::string_view text) {
  text = Trim(text);
  if (text.size() == 32) return ParsePlain(text);
  if (text.size() == 36) return ParseHyphenated(text);
  const bool braced = !text.empty() && text.front() == '{' && text.back() == '}';
  const bool parenthesised = !text.empty() && text.front() == '(' && text.back() == ')';
  // The shortest form of hexadecimal numbers has 47 characters, so a braced text of 38 can only be
  // a hyphenated GUID.
  if (text.size() == 38 && (braced || parenthesised)) return ParseHyphenated(text.substr(1, 36));
  if (braced) return ParseHexNumbers(text);
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> StringExtensions::ToByteArray64(std::optional<std::string_view> text) {
  if (!text || Base64::IsBlank(*text)) return std::nullopt;
  return Base64::Decode(*text);
}

std::optional<std::string> StringExtensions::ToShortStr(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  size_t units = 0;
  size_t pos = 0;
  while (pos < text->size()) {
    const auto ch = DecodeAt(*text, pos);
    // Code points from 0x10000 up take a surrogate pair in UTF-16; a malformed byte counts as one
    // unit.
    const size_t chUnits = ch.valid && ch.codePoint >= 0x10000 ? 2 : 1;
    if (units + chUnits > kShortStrUnits) break;
    units += chUnits;
    pos += ch.length;
  }
  return std::string(text->substr(0, pos));
}

Guid StringExtensions::ToGuid(std::optional<std::string_view> text) {
  if (!text) throw ArgumentNullError("text: no text was given to read a GUID from.");
  auto guid = TryParseGuid(*text);
  if (!guid) throw FormatError("The text is not a GUID in any of the standard forms.");
  return *guid;
}

std::optional<Guid> StringExtensions::ToGuidNull(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return TryParseGuid(*text);
}

std::optional<std::string> StringExtensions::TrimToLower(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return ToLower(Trim(*text));
}

void StringExtensions::AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // For 0xE4, the upper bits are 3 and the lower six 0x24, which gives the bytes 0xC3 0xA4.
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace Vorkel::Common::Extensions
