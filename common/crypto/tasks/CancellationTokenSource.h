#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace Vorkel::Common::Client::Misc {

// What a cancellable operation watches; copies share one state.
class CancellationToken {
 public:
  bool IsCancellationRequested() const { return state_->cancelled; }
  // Runs at the first cancellation, or at once when already cancelled.
  void OnCancel(std::function<void()> callback) const;

 private:
  friend class CancellationTokenSource;
  struct State {
    bool cancelled = false;
    std::vector<std::function<void()>> callbacks;
  };
  explicit CancellationToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : state_(std::make_shared<CancellationToken::State>()) {}
  void Cancel();
  bool IsCancellationRequested() const { return state_->cancelled; }
  CancellationToken Token() const { return CancellationToken(state_); }

 private:
  std::shared_ptr<CancellationToken::State> state_;
};

}  // namespace Vorkel::Common::Client::Misc
