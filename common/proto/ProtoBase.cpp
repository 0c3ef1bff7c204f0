/*
 * Turns messages into bytes, base64 and diagnostic text, and decodes bytes strictly, so that
 * malformed input ends in a ParseError. Equality and hashing share one deterministic encoding,
 * which keeps them in agreement. The code holds no state, and the typed factories in the header
 * route their decoding through MergeFrom.
 */
#include "common/proto/ProtoBase.h"

#include <functional>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/util/json_util.h>

namespace Vorkel::Common::Proto {

Bytes ProtoBase::GetByteArray(const google::protobuf::MessageLite& message) {
  const std::string encoded = message.SerializeAsString();
  return Bytes(encoded.begin(), encoded.end());
}

std::string ProtoBase::GetByteString(const google::protobuf::MessageLite& message) {
  return message.SerializeAsString();
}

std::string ProtoBase::GetBase64String(const google::protobuf::MessageLite& message) {
  return Base64::Encode(AsBytes(message.SerializeAsString()));
}

std::string ProtoBase::GetBase64Safe(const google::protobuf::MessageLite& message) {
  return Base64::ToUrlSafe(GetBase64String(message));
}

google::protobuf::Timestamp ProtoBase::GetTimestamp(std::chrono::system_clock::time_point utcTime) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<nanoseconds>(utcTime.time_since_epoch());
  // Flooring rather than truncating keeps the nanoseconds in 0 to 999,999,999 before the epoch
  // too: -1500 ms becomes -2 seconds plus 500,000,000 nanoseconds.
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  google::protobuf::Timestamp timestamp;
  timestamp.set_seconds(wholeSeconds.count());
  timestamp.set_nanos(static_cast<int32_t>((sinceEpoch - wholeSeconds).count()));
  return timestamp;
}

void ProtoBase::MergeFrom(google::protobuf::Message& message, std::span<const uint8_t> bytes) {
  // CodedInputStream takes its size as an int, so a larger span must be refused before the cast
  // below.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ParseError("The record is too large to decode.");
  google::protobuf::io::CodedInputStream input(bytes.data(), static_cast<int>(bytes.size()));
  // A zero tag or a stray end-group tag would stop the parser early and silently drop the rest of the input.
  if (!message.MergeFromCodedStream(&input) || !input.ConsumedEntireMessage()) {
    throw ParseError("The bytes are not a valid " + message.GetDescriptor()->name() + " record.");
  }
}

bool ProtoBase::Equals(const google::protobuf::Message& a, const google::protobuf::Message& b) {
  if (&a == &b) return true;
  // Two record types can share an encoding, so comparing the bytes alone is not enough.
  if (a.GetDescriptor() != b.GetDescriptor()) return false;
  // Known fields are written in field order and unknown fields after them, so equal encodings mean equal
  // records.
  return DeterministicEncoding(a) == DeterministicEncoding(b);
}

std::string ProtoBase::DeterministicEncoding(const google::protobuf::MessageLite& message) {
  std::string encoded;
  {
    // Both streams must be destroyed before the string is returned: the coded stream hands back
    // its unused buffer on destruction, and until then the string may hold surplus bytes.
    google::protobuf::io::StringOutputStream buffer(&encoded);
    google::protobuf::io::CodedOutputStream output(&buffer);
    // Map entries could otherwise come out in a varying order, and equal records would encode
    // differently.
    output.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&output);
  }
  return encoded;
}

std::size_t ProtoBase::HashOfEncoding(const google::protobuf::MessageLite& message) {
  return std::hash<std::string>{}(DeterministicEncoding(message));
}

std::string ProtoBase::ToString(const google::protobuf::Message& message) {
  std::string json;
  // JSON conversion can fail; the debug text then stands in, so a diagnostic call still yields
  // something.
  if (!google::protobuf::util::MessageToJsonString(message, &json).ok()) return message.ShortDebugString();
  return json;
}

void ProtoBase::ThrowNoDataType(const std::string& typeName) {
  throw NotImplementedError("The record type " + typeName +
                            " has no data type and cannot be wrapped as typed data.");
}

std::string EnumText(const google::protobuf::EnumDescriptor* descriptor, int value) {
  if (const auto* member = descriptor->FindValueByNumber(value)) return member->name();
  return std::to_string(value);
}

}  // namespace Vorkel::Common::Proto
