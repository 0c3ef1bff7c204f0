#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/client/NetworkError.h"

namespace Vorkel::Common::Http {

// A request that failed between sending and a usable answer: the network gave up on it (with the network's
// own report as the inner failure) or the service answered with a status outside 200 to 299 (no inner
// failure).
class HttpRequestError : public std::runtime_error {
 public:
  explicit HttpRequestError(const std::string& message, std::optional<NetworkError> inner = std::nullopt)
      : std::runtime_error(message), inner_(std::move(inner)) {}

  const std::optional<NetworkError>& Inner() const { return inner_; }

 private:
  std::optional<NetworkError> inner_;
};

}  // namespace Vorkel::Common::Http
