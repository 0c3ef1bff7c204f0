#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/proto/ProtoBase.h"
#include "proto/AssociatedData2.pb.h"
#include "proto/IdentityData.pb.h"

namespace Tavri::Proto {

// An envelope whose identity or associated data field is empty carries no such data. Decoding it as an
// all-default record would let the envelope checks compare values that nobody set, so these two types give
// no record for empty input, while every other record of this package gives one with all defaults.
template <class T>
inline constexpr bool kEmptyDecodesAsAbsent = false;
template <>
inline constexpr bool kEmptyDecodesAsAbsent<IdentityData> = true;
template <>
inline constexpr bool kEmptyDecodesAsAbsent<AssociatedData2> = true;

// std::optional<T> for the two types above, T for the others. Malformed bytes are a ParseError.
template <Vorkel::Common::Proto::Message T>
auto Create(std::span<const uint8_t> bytes) {
  if constexpr (kEmptyDecodesAsAbsent<T>) {
    return Vorkel::Common::Proto::ProtoBase::Create<T>(bytes);
  } else {
    return Vorkel::Common::Proto::Create<T>(bytes);
  }
}

template <Vorkel::Common::Proto::Message T>
auto CreateFromByteString(std::string_view byteString) {
  return Create<T>(Vorkel::Common::AsBytes(byteString));
}

// Blank text gives no record; text that is not standard base64 is a FormatError.
template <Vorkel::Common::Proto::Message T>
std::optional<T> CreateFromBase64(std::string_view base64) {
  if (Vorkel::Common::Base64::IsBlank(base64)) return std::nullopt;
  return Create<T>(Vorkel::Common::Base64::Decode(base64));
}

}  // namespace Tavri::Proto
