#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/proto/Base64.h"
#include "common/proto/DataType.pb.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Proto {

using Vorkel::Common::Bytes;

template <class T>
concept Message = std::derived_from<T, google::protobuf::Message>;

// The data-type tag of a message type, for wrapping it in a TypedData. Types that have a tag specialise this
// with a static constexpr `value`; the others have none, and asking for it fails at run time as the base
// operation does.
template <class T>
struct DataTypeOf {};

template <class T>
concept HasDataType = requires {
  { DataTypeOf<T>::value } -> std::convertible_to<DataType>;
};

// The conventions that every message follows, over protobuf's generated classes.
struct ProtoBase {
  static Bytes GetByteArray(const google::protobuf::MessageLite& message);
  static std::string GetByteString(const google::protobuf::MessageLite& message);
  // Standard base64 of the encoding; an all-default message gives the empty text.
  static std::string GetBase64String(const google::protobuf::MessageLite& message);
  // GetBase64String with '/' as '_' and '+' as '-'; the padding is kept.
  static std::string GetBase64Safe(const google::protobuf::MessageLite& message);

  template <Message T>
  static DataType GetDataType(const T&) {
    if constexpr (HasDataType<T>) {
      return DataTypeOf<T>::value;
    } else {
      ThrowNoDataType(T::descriptor()->full_name());
    }
  }

  // Seconds and nanoseconds since the Unix epoch of a UTC instant.
  static google::protobuf::Timestamp GetTimestamp(std::chrono::system_clock::time_point utcTime);

  // Merges the decoded bytes into the message: scalars are replaced, nested messages merged, repeated fields
  // appended.
  static void MergeFrom(google::protobuf::Message& message, std::span<const uint8_t> bytes);

  // protobuf's JSON text of the message, for diagnostics only.
  static std::string ToString(const google::protobuf::Message& message);

  // Record equality: the same type, equal known fields in field order and equal unknown fields.
  static bool Equals(const google::protobuf::Message& a, const google::protobuf::Message& b);

  // A hash that agrees with Equals: records that are equal hash equally. It is taken over the deterministic
  // encoding, which is also what Equals compares, so one rule serves every record type. The value is for use
  // within this process only.
  template <Message T>
  static std::size_t GetHashCode(const T& message) {
    return HashOfEncoding(message);
  }

  // Generic factories: empty input gives no message (unlike each type's own Create, which gives an empty
  // one).
  template <Message T>
  static std::optional<T> Create(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    T message;
    MergeFrom(message, bytes);
    return message;
  }

  template <Message T>
  static std::optional<T> CreateFromByteString(std::string_view byteString) {
    return Create<T>(AsBytes(byteString));
  }

  // Blank text gives no message; so does text that decodes to no bytes. Text that is not base64 is a
  // FormatError.
  template <Message T>
  static std::optional<T> CreateFromBase64(std::string_view base64) {
    if (Base64::IsBlank(base64)) return std::nullopt;
    return Create<T>(Base64::Decode(base64));
  }

 private:
  [[noreturn]] static void ThrowNoDataType(const std::string& typeName);
  static std::string DeterministicEncoding(const google::protobuf::MessageLite& message);
  static std::size_t HashOfEncoding(const google::protobuf::MessageLite& message);
};

// Each message type's own factories: empty bytes give an all-default message, malformed bytes a ParseError.
template <Message T>
T Create(std::span<const uint8_t> bytes) {
  T message;
  ProtoBase::MergeFrom(message, bytes);
  return message;
}

template <Message T>
T CreateFromByteString(std::string_view byteString) {
  return Create<T>(AsBytes(byteString));
}

// Blank text gives no message; other text must be standard base64 (FormatError otherwise).
template <Message T>
std::optional<T> CreateFromBase64(std::string_view base64) {
  if (Base64::IsBlank(base64)) return std::nullopt;
  return Create<T>(Base64::Decode(base64));
}

// Prints an enumeration value by its member name, or as the number when the value has no member.
std::string EnumText(const google::protobuf::EnumDescriptor* descriptor, int value);

template <class E>
std::string EnumText(E value) {
  return EnumText(google::protobuf::GetEnumDescriptor<E>(), static_cast<int>(value));
}

}  // namespace Vorkel::Common::Proto
