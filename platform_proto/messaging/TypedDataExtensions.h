#pragma once

#include "common/proto/TypedContainers.pb.h"
#include "platform_proto/messaging/Message.h"

namespace Tavri::Proto::Extensions {

struct TypedDataExtensions {
  // The data bytes read as a Message whatever the data type says: empty bytes give an empty Message,
  // malformed bytes a ParseError.
  static Vorkel::Proto::Messaging::Message AsMessage(const Vorkel::Common::Proto::TypedData& typedData);
};

}  // namespace Tavri::Proto::Extensions
