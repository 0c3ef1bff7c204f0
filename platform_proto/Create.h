#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/proto/ProtoBase.h"

// The platform's records whose types offer fewer factories than the others. Declared here so that the
// factories below are refused at compile time whichever headers a caller includes.
namespace Vorkel::Proto {
namespace Api {
class CommandResponse;
}
namespace BlindApi {
class BlindLoginRequest;
class BlindLoginResponse;
}  // namespace BlindApi
namespace Data {
class UserInfo;
}
namespace Mailer {
class MailerParam;
}
}  // namespace Vorkel::Proto

namespace Vorkel::Proto {

// Each record type's own factories: empty bytes give an all-default record (unlike ProtoBase's generic
// Create, which gives none), blank base64 text gives none, text that is not standard base64 is a
// FormatError and malformed bytes a ParseError.
template <class T>
inline constexpr bool kHasCreate = true;
template <>
inline constexpr bool kHasCreate<Mailer::MailerParam> = false;
template <>
inline constexpr bool kHasCreate<Data::UserInfo> = false;
template <>
inline constexpr bool kHasCreate<Api::CommandResponse> = false;

template <class T>
inline constexpr bool kHasCreateFromByteString = kHasCreate<T>;
template <>
inline constexpr bool kHasCreateFromByteString<BlindApi::BlindLoginRequest> = false;
template <>
inline constexpr bool kHasCreateFromByteString<BlindApi::BlindLoginResponse> = false;

template <class T>
concept Creatable = Common::Proto::Message<T> && kHasCreate<T>;

template <class T>
concept CreatableFromByteString = Creatable<T> && kHasCreateFromByteString<T>;

template <Creatable T>
T Create(std::span<const uint8_t> bytes) {
  return Common::Proto::Create<T>(bytes);
}

template <CreatableFromByteString T>
T CreateFromByteString(std::string_view byteString) {
  return Common::Proto::CreateFromByteString<T>(byteString);
}

template <Creatable T>
std::optional<T> CreateFromBase64(std::string_view base64) {
  return Common::Proto::CreateFromBase64<T>(base64);
}

}  // namespace Vorkel::Proto
