/*
 * Holds a command name and a service name, each optional and set independently; an unset name
 * differs from an empty one, and the getters return references into the object.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Vorkel::Common::Http {

class CommandBase {
 public:
  const std::optional<std::string>& CommandName() const { return commandName_; }
  void SetCommandName(std::optional<std::string> commandName) { commandName_ = std::move(commandName); }

  const std::optional<std::string>& ServiceName() const { return serviceName_; }
  void SetServiceName(std::optional<std::string> serviceName) { serviceName_ = std::move(serviceName); }

 private:
  std::optional<std::string> commandName_;
  std::optional<std::string> serviceName_;
};

}  // namespace Vorkel::Common::Http
