#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vorkel::Common::Client {

// Text that came from outside (a server's reason phrase, an address it redirects to, a body it sent) is
// quoted in error messages only as a short prefix, so that a hostile peer cannot fill the user's screen or
// the memory of whoever keeps the message.
class OutsideText {
 public:
  static constexpr std::size_t DefaultMaxCharacters = 100;
  static constexpr std::string_view CutMark = "...";

  // The text itself when it has at most maxCharacters characters; otherwise its first maxCharacters
  // characters followed by CutMark. A multi-byte character is never cut in two.
  static std::string Prefix(std::string_view text, std::size_t maxCharacters = DefaultMaxCharacters);
};

}  // namespace Vorkel::Common::Client
