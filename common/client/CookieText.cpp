/*
 * Decides byte by byte whether a text may serve as a cookie value or as a name=value pair. IsPair
 * checks the size, splits the pair, tests the name itself and leaves the value to IsValue.
 */
#include "common/client/CookieText.h"

namespace Vorkel::Common::Client::Cookie {

namespace {

// The gaps between the ranges are 0x22, 0x2C, 0x3B and 0x5C; bytes above 0x7E fail, so non-ASCII
// text does too.
bool IsCookieOctet(unsigned char octet) {
  return octet == 0x21 || (octet >= 0x23 && octet <= 0x2B) || (octet >= 0x2D && octet <= 0x3A) ||
         (octet >= 0x3C && octet <= 0x5B) || (octet >= 0x5D && octet <= 0x7E);
}

// RFC 7230 tchar.
bool IsTokenCharacter(unsigned char octet) {
  constexpr std::string_view Symbols = "!#$%&'*+-.^_`|~";
  return (octet >= '0' && octet <= '9') || (octet >= 'a' && octet <= 'z') || (octet >= 'A' && octet <= 'Z') ||
         Symbols.find(static_cast<char>(octet)) != std::string_view::npos;
}

}  // namespace

bool CookieText::IsValue(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    // Removes one pair of quotes only; any further quote, or a lone one, fails below.
    value = value.substr(1, value.size() - 2);
  }
  for (const char c : value) {
    if (!IsCookieOctet(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

bool CookieText::IsPair(std::string_view pair) {
  if (pair.size() > MaxPairBytes) {
    return false;
  }
  // The first equals sign splits the pair, so "a=b=c" has the value "b=c". An empty value, as in
  // "a=", passes.
  const std::size_t equals = pair.find('=');
  if (equals == 0 || equals == std::string_view::npos) {
    return false;
  }
  for (const char c : pair.substr(0, equals)) {
    if (!IsTokenCharacter(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return IsValue(pair.substr(equals + 1));
}

}  // namespace Vorkel::Common::Client::Cookie
