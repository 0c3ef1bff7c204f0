/*
 * Debounces by giving each call its own cancellation source, which the next call cancels.
 */
#include "common/crypto/tasks/DebounceHelper.h"

namespace Vorkel::Common::Client::Misc {

DebounceHelper::DebounceHelper(std::shared_ptr<IDelayScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

QCoro::Task<void> DebounceHelper::DebounceAsync(Action action, int delayMilliseconds) {
  // Cancelling a call that still waits resumes its coroutine right here, with false, so it ends
  // before current_ is replaced.
  if (current_) current_->Cancel();
  auto source = std::make_shared<CancellationTokenSource>();
  current_ = source;
  const bool elapsed =
      co_await Delay(*scheduler_, std::chrono::milliseconds(delayMilliseconds), source->Token());
  if (!elapsed) co_return;
  const auto latest = current_;
  if (latest->IsCancellationRequested()) co_return;
  co_await action(latest->Token());
}

}  // namespace Vorkel::Common::Client::Misc
