#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/proto/Keys.pb.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/TypedContainers.pb.h"

namespace Vorkel::Common::Proto::Records {

struct TypedMessage {
  static Proto::TypedMessage Create(std::string_view typeName, std::span<const uint8_t> bytes);
  static Proto::TypedMessage Create(std::string_view typeName, const google::protobuf::MessageLite& message);

  // The payload decoded as T; empty payload bytes give no message. The type name is not compared with T.
  template <Message T>
  static std::optional<T> Create(const Proto::TypedMessage& typed) {
    return ProtoBase::CreateFromByteString<T>(typed.message_bytes());
  }
};

struct TypedData {
  // Tags the message with its data type; a type without one fails with NotImplementedError.
  template <Message T>
  static Proto::TypedData Create(const T& message) {
    Proto::TypedData typed;
    typed.set_data_type(ProtoBase::GetDataType(message));
    typed.set_data_bytes(ProtoBase::GetByteString(message));
    return typed;
  }

  // Tag-checked accessors: a different tag is an ApplicationError naming it; the bytes are decoded on every
  // call.
  static Proto::CryptoKey AsCryptoKey(const Proto::TypedData& typed);
  static Proto::CryptoKeyPair AsCryptoKeyPair(const Proto::TypedData& typed);
};

// Shared by every tag-checked TypedData accessor: an ApplicationError naming the actual tag.
[[noreturn]] void ThrowWrongDataType(DataType actual, std::string_view expectedWhat);

struct TypedDataList {
  static Proto::TypedDataList Create(const Proto::TypedData& item);
};

struct StringObject {
  static Proto::StringObject CreateWithString(std::string_view value);
};

struct PaddedData {
  static Proto::PaddedData CreateWith(std::string_view value, std::string_view padding);
  // The carried text; the padding is ignored and empty data gives the empty text.
  static std::string AsString(const Proto::PaddedData& padded);
};

}  // namespace Vorkel::Common::Proto::Records
