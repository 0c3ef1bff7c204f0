#pragma once

#include <functional>
#include <vector>

namespace Vorkel::Common::Client::Api {

// The handle through which a pending request is abandoned. A source belongs to one request; cancelling it
// after that request has ended is allowed and changes nothing.
class CancellationSource {
 public:
  void Cancel();
  bool IsCancellationRequested() const { return cancelled_; }

  // The callback runs at the first Cancel, or at once when the source is already cancelled.
  void OnCancel(std::function<void()> callback);

 private:
  bool cancelled_ = false;
  std::vector<std::function<void()>> callbacks_;
};

}  // namespace Vorkel::Common::Client::Api
