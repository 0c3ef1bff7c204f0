#pragma once

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

#include "common/crypto/tasks/CancellationTokenSource.h"

// A cancellable wait of a number of milliseconds, awaitable from a coroutine. Where the time comes from is
// the scheduler's business: Qt's timers in the application, a hand-moved clock in tests.
namespace Vorkel::Common::Client::Misc {

// One pending wait: completed once, with true when the time passed and false when it was cancelled first.
class PendingDelay {
 public:
  void Complete(bool elapsed);
  bool IsDone() const { return done_; }

 private:
  friend struct DelayAwaitable;
  std::coroutine_handle<> waiting_;
  bool done_ = false;
  bool elapsed_ = false;
};

class IDelayScheduler {
 public:
  virtual ~IDelayScheduler() = default;
  // Completes the delay with true once the time has passed, unless something completed it before.
  virtual void Schedule(std::chrono::milliseconds delay, std::shared_ptr<PendingDelay> pending) = 0;
};

// Single-shot Qt timers on the calling thread's event loop.
class QtDelayScheduler : public IDelayScheduler {
 public:
  void Schedule(std::chrono::milliseconds delay, std::shared_ptr<PendingDelay> pending) override;
};

struct DelayAwaitable {
  // Not an aggregate on purpose: GCC 12 destroys a brace-initialised aggregate awaited as a temporary
  // (co_await DelayAwaitable{pending}) twice, which drops a reference to the pending wait too many.
  explicit DelayAwaitable(std::shared_ptr<PendingDelay> wait) : pending(std::move(wait)) {}

  std::shared_ptr<PendingDelay> pending;
  bool await_ready() const noexcept { return pending->done_; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiting_ = handle; }
  bool await_resume() const noexcept { return pending->elapsed_; }
};

// A zero delay that is not cancelled completes at once, without a round through the scheduler.
DelayAwaitable Delay(IDelayScheduler& scheduler, std::chrono::milliseconds delay,
                     const CancellationToken& token);

}  // namespace Vorkel::Common::Client::Misc
