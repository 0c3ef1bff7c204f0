/*
 * Builds a command request from three text views, copying each into the field of its own name, so
 * the views need not outlive the call.
 */
#include "platform_proto/api/CommandRequest.h"

namespace Vorkel::Proto::Api::Records {

Api::CommandRequest CommandRequest::Create(std::string_view commandJson, std::string_view commandName,
                                           std::string_view serviceName) {
  Api::CommandRequest request;
  request.set_command_json(std::string(commandJson));
  request.set_command_name(std::string(commandName));
  request.set_service_name(std::string(serviceName));
  return request;
}

}  // namespace Vorkel::Proto::Api::Records
