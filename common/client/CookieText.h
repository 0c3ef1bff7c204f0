#pragma once

#include <cstddef>
#include <string_view>

namespace Vorkel::Common::Client::Cookie {

// What a cookie may hold before it is stored or sent. A cookie comes from a server or a file, and it goes
// back out inside a header line: a character that ends the line or the cookie would let it add headers or
// cookies of its own, and an invalid stored cookie would otherwise be refused on every request, for good.
class CookieText {
 public:
  // Browsers keep cookies of at most about this size; a larger one is no session cookie of a relay.
  static constexpr std::size_t MaxPairBytes = 4096;

  // RFC 6265 cookie-octets (no controls, white space, double quote, comma, semicolon or backslash),
  // optionally between double quotes.
  static bool IsValue(std::string_view value);
  // name=value with a token name and a valid value, at most MaxPairBytes long.
  static bool IsPair(std::string_view pair);
};

}  // namespace Vorkel::Common::Client::Cookie
