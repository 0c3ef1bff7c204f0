/*
 * Builds a message body by copying the content type and the raw content into a new record, so the
 * caller's buffers need not outlive the call.
 */
#include "platform_proto/messaging/Body.h"

#include <string>

#include "common/proto/Base64.h"

namespace Vorkel::Proto::Messaging::Records {

Messaging::Body Body::Create(std::string_view contentType, std::span<const uint8_t> content) {
  Messaging::Body body;
  body.set_content_bytes(std::string(Common::AsStringView(content)));
  body.set_content_type(std::string(contentType));
  return body;
}

}  // namespace Vorkel::Proto::Messaging::Records
