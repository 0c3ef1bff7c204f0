/*
 * Carries an optional response object as plain text, neither parsed nor checked here; unset and
 * empty remain different states.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Vorkel::Common::Http {

class CommandResponse {
 public:
  const std::optional<std::string>& ResponseObject() const { return responseObject_; }
  void SetResponseObject(std::optional<std::string> responseObject) {
    responseObject_ = std::move(responseObject);
  }

 private:
  std::optional<std::string> responseObject_;
};

}  // namespace Vorkel::Common::Http
