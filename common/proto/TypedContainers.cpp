/*
 * Wraps data in containers that add a type name, a list or padding. Typed messages and padded text
 * are held as encoded bytes, so a reader has to know which type to decode them as.
 */
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto::Records {

Proto::TypedMessage TypedMessage::Create(std::string_view typeName, std::span<const uint8_t> bytes) {
  Proto::TypedMessage typed;
  typed.set_message_type(std::string(typeName));
  typed.set_message_bytes(std::string(AsStringView(bytes)));
  return typed;
}

Proto::TypedMessage TypedMessage::Create(std::string_view typeName,
                                         const google::protobuf::MessageLite& message) {
  Proto::TypedMessage typed;
  typed.set_message_type(std::string(typeName));
  // A message whose fields are all default encodes to no bytes, and reading it back with Create<T>
  // gives no message.
  typed.set_message_bytes(ProtoBase::GetByteString(message));
  return typed;
}

Proto::TypedDataList TypedDataList::Create(const Proto::TypedData& item) {
  Proto::TypedDataList list;
  *list.add_items() = item;
  return list;
}

Proto::StringObject StringObject::CreateWithString(std::string_view value) {
  Proto::StringObject object;
  object.set_value(std::string(value));
  return object;
}

Proto::PaddedData PaddedData::CreateWith(std::string_view value, std::string_view padding) {
  Proto::PaddedData padded;
  // The text has its own StringObject encoding, so padding of any length leaves these bytes the
  // same.
  padded.set_data(ProtoBase::GetByteString(StringObject::CreateWithString(value)));
  padded.set_padding(std::string(padding));
  return padded;
}

std::string PaddedData::AsString(const Proto::PaddedData& padded) {
  return Proto::CreateFromByteString<Proto::StringObject>(padded.data()).value();
}

}  // namespace Vorkel::Common::Proto::Records
