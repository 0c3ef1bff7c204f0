#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform_proto/messaging/Body.pb.h"

namespace Vorkel::Proto::Messaging::Records {

struct Body {
  // A body holding a copy of the content; the content type is kept as given.
  static Messaging::Body Create(std::string_view contentType, std::span<const uint8_t> content);
};

}  // namespace Vorkel::Proto::Messaging::Records
