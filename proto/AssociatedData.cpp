/*
 * Wraps the associated data of a data key or of a payload in one common record, and reads it back.
 * The Create overloads choose the type tag from the argument's type and pass the record to Wrap,
 * which serializes it; the getters parse the wrapper's bytes as the record they are named for.
 */
#include "proto/AssociatedData.h"

#include "proto/Decoders.h"

namespace Tavri::Proto::Records {
namespace {

// The tag and the bytes are set together here, so a caller has to pass the tag that belongs to the
// record.
Proto::AssociatedData Wrap(AssociatedDataType type, const google::protobuf::MessageLite& record) {
  Proto::AssociatedData wrapper;
  wrapper.set_associated_data_type(type);
  wrapper.set_bytes(Vorkel::Common::Proto::ProtoBase::GetByteString(record));
  return wrapper;
}

}  // namespace

Proto::AssociatedData AssociatedData::Create(const Proto::AssociatedDataDek& dek) {
  return Wrap(ASSOCIATED_DATA_TYPE_DEK, dek);
}

Proto::AssociatedData AssociatedData::Create(const Proto::AssociatedDataPayload& payload) {
  return Wrap(ASSOCIATED_DATA_TYPE_PAYLOAD, payload);
}

Proto::AssociatedDataDek AssociatedData::GetAssociatedDataDek(const Proto::AssociatedData& wrapper) {
  return Proto::CreateFromByteString<Proto::AssociatedDataDek>(wrapper.bytes());
}

Proto::AssociatedDataPayload AssociatedData::GetAssociatedDataPayload(const Proto::AssociatedData& wrapper) {
  return Proto::CreateFromByteString<Proto::AssociatedDataPayload>(wrapper.bytes());
}

}  // namespace Tavri::Proto::Records
