#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Extensions {

// The 16 bytes of a GUID in the order in which its hyphenated text spells them, left to right.
struct Guid {
  std::array<uint8_t, 16> bytes{};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// Texts are UTF-8. An absent text (std::nullopt) is distinct from an empty one, as callers of these
// operations rely on.
struct StringExtensions {
  // None for absent, empty or blank text; white space inside the text is skipped; malformed base64 is a
  // FormatError.
  static std::optional<Bytes> ToByteArray64(std::optional<std::string_view> text);

  // At most the first 8 UTF-16 code units. A character outside the Basic Multilingual Plane that would be cut
  // in half is left out whole, because UTF-8 cannot hold half of it.
  static std::optional<std::string> ToShortStr(std::optional<std::string_view> text);

  // Accepts 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form (bare, in braces or in parentheses) and the
  // braced form of hexadecimal numbers; either letter case, surrounding white space ignored. Other text is a
  // FormatError, an absent text an ArgumentNullError.
  static Guid ToGuid(std::optional<std::string_view> text);
  static std::optional<Guid> ToGuidNull(std::optional<std::string_view> text);

  // Lower-casing follows the global C++ locale, which the application sets from the user's environment.
  static std::optional<std::string> TrimToLower(std::optional<std::string_view> text);

  // Appends one code point's UTF-8 bytes; the caller has checked it is a Unicode scalar value.
  static void AppendUtf8(std::string& out, char32_t codePoint);
};

}  // namespace Vorkel::Common::Extensions
