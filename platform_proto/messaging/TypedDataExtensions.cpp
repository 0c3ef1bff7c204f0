/*
 * Parses the data bytes of a typed wrapper as a Message, without reading the wrapper's data type
 * first.
 */
#include "platform_proto/messaging/TypedDataExtensions.h"

#include "platform_proto/Create.h"

namespace Tavri::Proto::Extensions {

Vorkel::Proto::Messaging::Message TypedDataExtensions::AsMessage(
    const Vorkel::Common::Proto::TypedData& typedData) {
  return Vorkel::Proto::CreateFromByteString<Vorkel::Proto::Messaging::Message>(typedData.data_bytes());
}

}  // namespace Tavri::Proto::Extensions
