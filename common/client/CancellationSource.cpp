#include "common/client/CancellationSource.h"

#include <utility>

namespace Vorkel::Common::Client::Api {

void CancellationSource::Cancel() {
  if (cancelled_) {
    return;
  }
  cancelled_ = true;
  // A callback may register another one; taking the list first keeps the loop over a list nobody changes.
  auto callbacks = std::exchange(callbacks_, {});
  for (auto& callback : callbacks) {
    callback();
  }
}

void CancellationSource::OnCancel(std::function<void()> callback) {
  if (cancelled_) {
    callback();
    return;
  }
  callbacks_.push_back(std::move(callback));
}

}  // namespace Vorkel::Common::Client::Api
