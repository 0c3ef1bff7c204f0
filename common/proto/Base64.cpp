/*
 * Converts between bytes and standard base64, with helpers for the URL alphabet and for blank
 * text. Encode works in groups of three bytes, while Decode strips white space, checks the length
 * and then collects six bits per character. Both rest on kAlphabet, from which the decoding table
 * is built at compile time.
 */
#include "common/proto/Base64.h"

#include <array>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  table.fill(kInvalid);
  // The cast keeps the index from going negative where char is signed.
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr auto kDecodeTable = MakeDecodeTable();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes need 6 / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Bytes 1, 2, 3 give 0x010203, which splits into 0, 16, 8, 3 and so into AQID.
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // A single byte 1 fills two characters, the second padded with zero bits, and gives AQ==.
  if (rest == 1) {
    const uint32_t v = uint32_t{bytes[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

Bytes Decode(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!IsSpace(c)) compact += c;
  }
  if (compact.size() % 4 != 0)
    throw FormatError("The text is not valid base64: its length is not a multiple of four.");

  // At most two signs at the end count as padding. One anywhere else reaches the table lookup,
  // where it is outside the alphabet and throws.
  size_t padding = 0;
  if (!compact.empty() && compact.back() == '=') ++padding;
  if (compact.size() >= 2 && compact[compact.size() - 2] == '=') ++padding;

  Bytes out;
  out.reserve(compact.size() / 4 * 3);
  const size_t dataChars = compact.size() - padding;
  uint32_t accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < dataChars; ++i) {
    const int8_t value = kDecodeTable[static_cast<uint8_t>(compact[i])];
    if (value == kInvalid)
      throw FormatError("The text is not valid base64: it holds a character outside the alphabet.");
    // Old bits may shift out at the top, since they have already been written.
    accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // For AQI= the bit count runs 6, 12, 10: byte 1 leaves after the second character, byte 2
    // after the third, and the last two bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((accumulator >> bits) & 0xFF));
    }
  }
  return out;
}

// Padding is kept, and no length or alphabet check is made.
std::string ToUrlSafe(std::string_view standardBase64) {
  std::string out(standardBase64);
  for (char& c : out) {
    if (c == '/')
      c = '_';
    else if (c == '+')
      c = '-';
  }
  return out;
}

// Empty text counts as blank. Vertical tab and form feed do too, although Decode rejects them.
bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsSpace(c) && c != '\v' && c != '\f') return false;
  }
  return true;
}

}  // namespace Vorkel::Common::Base64
