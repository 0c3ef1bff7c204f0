/*
 * Ties the Envelope message to its data type constant, which the wrapper tests expect to be 1002.
 */
#pragma once

#include "common/proto/ProtoBase.h"
#include "platform_proto/messaging/Envelope.pb.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<Vorkel::Proto::Messaging::Envelope> {
  static constexpr DataType value = DATA_TYPE_ENVELOPE;
};

}  // namespace Vorkel::Common::Proto
