#include "common/client/FriendlyFailureText.h"

#include <typeinfo>

#include "common/client/TimeoutError.h"

namespace Vorkel::Common::Http {

std::string FriendlyFailureText::For(const std::exception& failure) {
  // Only an exact time-out gets the time-out text: a kind derived from it is some more specific cancellation.
  if (typeid(failure) == typeid(TimeoutError)) {
    return std::string(TimedOut);
  }
  if (dynamic_cast<const CancelledError*>(&failure) != nullptr) {
    return std::string(Cancelled);
  }
  return std::string(Other);
}

}  // namespace Vorkel::Common::Http
