/*
 * Ties the Message record to its data type constant, which the wrapper tests expect to be 1001.
 */
#pragma once

#include "common/proto/ProtoBase.h"
#include "platform_proto/messaging/Message.pb.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<Vorkel::Proto::Messaging::Message> {
  static constexpr DataType value = DATA_TYPE_MESSAGE;
};

}  // namespace Vorkel::Common::Proto
