/*
 * Ties the EncryptedHeader message to its data type constant at compile time, through a DataTypeOf
 * specialization.
 */
#pragma once

#include "common/proto/ProtoBase.h"
#include "platform_proto/messaging/EncryptedHeader.pb.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<Vorkel::Proto::Messaging::EncryptedHeader> {
  static constexpr DataType value = DATA_TYPE_ENCRYPTED_HEADER;
};

}  // namespace Vorkel::Common::Proto
