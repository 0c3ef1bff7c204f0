#include "common/crypto/tasks/CancellationTokenSource.h"

namespace Vorkel::Common::Client::Misc {

void CancellationToken::OnCancel(std::function<void()> callback) const {
  if (state_->cancelled) {
    callback();
    return;
  }
  state_->callbacks.push_back(std::move(callback));
}

void CancellationTokenSource::Cancel() {
  if (state_->cancelled) return;
  state_->cancelled = true;
  // A callback may resume a coroutine that registers further callbacks; take the list first.
  auto callbacks = std::move(state_->callbacks);
  state_->callbacks.clear();
  for (auto& callback : callbacks) callback();
}

}  // namespace Vorkel::Common::Client::Misc
