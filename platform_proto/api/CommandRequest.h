#pragma once

#include <string_view>

#include "platform_proto/api/CommandRequest.pb.h"

namespace Vorkel::Proto::Api::Records {

struct CommandRequest {
  // The arguments fill the fields in the reverse of their numbering.
  static Api::CommandRequest Create(std::string_view commandJson, std::string_view commandName,
                                    std::string_view serviceName);
};

}  // namespace Vorkel::Proto::Api::Records
