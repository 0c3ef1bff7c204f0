#pragma once

#include <stdexcept>

namespace Vorkel::Common::Http {

// Raised for a request that was abandoned before it completed, so that callers can tell the user that nothing
// went wrong on the other side.
class CancelledError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Vorkel::Common::Http
