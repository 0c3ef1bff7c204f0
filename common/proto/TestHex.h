/*
 * Small helpers that build byte strings for tests, from hexadecimal text, by repetition, by
 * joining or straight from characters.
 */
#pragma once

#include <string>
#include <string_view>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Testing {

// "0A 03 61" or "0a0361" to bytes; spaces are ignored.
inline Bytes Hex(std::string_view text) {
  Bytes out;
  // The first digit of a pair waits here; -1 means none is waiting, since 0 is a valid digit. For
  // "0A", 0 waits and 0 << 4 | 10 gives 0x0A.
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace Vorkel::Common::Testing
