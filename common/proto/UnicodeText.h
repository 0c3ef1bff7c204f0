#pragma once

#include <string>
#include <string_view>

namespace Vorkel::Common::UnicodeText {

// White space as Unicode defines it: the ASCII controls 09-0D, space, NEL, no-break space and the space
// separators, line and paragraph separators.
bool IsWhiteSpace(char32_t codePoint);

// True when the UTF-8 text holds nothing but white space; bytes that are not well-formed UTF-8 count as
// text.
bool IsBlank(std::string_view utf8);

// The text without white space at either end.
std::string_view Trim(std::string_view utf8);

// Upper-case ASCII letters lowered; every other byte kept, so UTF-8 stays well-formed.
std::string ToLowerAscii(std::string_view utf8);

}  // namespace Vorkel::Common::UnicodeText
