#pragma once

#include "common/client/CancelledError.h"

namespace Vorkel::Common::Http {

// A time-out is the network layer abandoning a request on its own, hence a kind of cancellation; results
// still tell it apart because the user's remedy (try again later) differs.
class TimeoutError : public CancelledError {
 public:
  using CancelledError::CancelledError;
};

}  // namespace Vorkel::Common::Http
