#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/client/ResultJson.h"
#include "common/proto/Base64.h"

// Readers and writers for the value types of the relay's records. Reading is strict about types, because a
// relay that sends a quoted or fractional number is broken, and a guess would hide it.
namespace Tavri::Tunnel::Shared::Models::detail {

using Vorkel::Common::Http::detail::FindJsonMember;
using Vorkel::Common::Http::detail::JsonText;
using Vorkel::Common::Http::detail::ReadJsonText;
using Vorkel::Common::Http::detail::RequireJsonObject;

template <class Json>
[[noreturn]] void ThrowWrongType(std::string_view name, std::string_view expected, const Json& member) {
  throw std::invalid_argument("The member '" + std::string(name) + "' must be " + std::string(expected) +
                              ", but is " + member.type_name() + ".");
}

// A missing member reads as 0.
template <class Json>
std::int32_t ReadJsonInt32(const Json& object, std::string_view name) {
  const Json* member = FindJsonMember(object, name);
  if (member == nullptr) {
    return 0;
  }
  constexpr auto Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto Max = std::numeric_limits<std::int32_t>::max();
  if (member->is_number_unsigned()) {
    const auto value = member->template get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(Max)) {
      return static_cast<std::int32_t>(value);
    }
  } else if (member->is_number_integer()) {
    const auto value = member->template get<std::int64_t>();
    if (value >= Min && value <= Max) {
      return static_cast<std::int32_t>(value);
    }
  }
  ThrowWrongType(name, "a whole number within 32 bits", *member);
}

// A missing member reads as false.
template <class Json>
bool ReadJsonBoolean(const Json& object, std::string_view name) {
  const Json* member = FindJsonMember(object, name);
  if (member == nullptr) {
    return false;
  }
  if (!member->is_boolean()) {
    ThrowWrongType(name, "true or false", *member);
  }
  return member->template get<bool>();
}

// Null and a missing member read as no bytes, the empty string as empty bytes; other text must be standard
// base64, or the read fails with a FormatError.
template <class Json>
std::optional<Vorkel::Common::Bytes> ReadJsonBytes(const Json& object, std::string_view name) {
  const Json* member = FindJsonMember(object, name);
  if (member == nullptr || member->is_null()) {
    return std::nullopt;
  }
  if (!member->is_string()) {
    ThrowWrongType(name, "base64 text or null", *member);
  }
  return Vorkel::Common::Base64::Decode(member->template get_ref<const std::string&>());
}

// No bytes are written as the empty string, never as null.
template <class Json>
Json JsonBytes(const std::optional<Vorkel::Common::Bytes>& bytes) {
  return bytes ? Json(Vorkel::Common::Base64::Encode(*bytes)) : Json("");
}

}  // namespace Tavri::Tunnel::Shared::Models::detail
