/*
 * Implements the cancellable wait, in which the timer and the token compete to complete one shared
 * PendingDelay and the first wins.
 */
#include "common/crypto/tasks/DelayScheduler.h"

#include <QTimer>

namespace Vorkel::Common::Client::Misc {

void PendingDelay::Complete(bool elapsed) {
  if (done_) return;
  done_ = true;
  elapsed_ = elapsed;
  // The result is stored before this because resume runs the waiting coroutine inside the call.
  if (auto waiting = std::exchange(waiting_, nullptr)) waiting.resume();
}

void QtDelayScheduler::Schedule(std::chrono::milliseconds delay, std::shared_ptr<PendingDelay> pending) {
  QTimer::singleShot(delay, [pending] { pending->Complete(true); });
}

DelayAwaitable Delay(IDelayScheduler& scheduler, std::chrono::milliseconds delay,
                     const CancellationToken& token) {
  auto pending = std::make_shared<PendingDelay>();
  if (token.IsCancellationRequested()) {
    pending->Complete(false);
  } else if (delay <= std::chrono::milliseconds::zero()) {
    pending->Complete(true);
  } else {
    // The token's list may outlive the wait, so it holds only a weak pointer.
    token.OnCancel([weak = std::weak_ptr(pending)] {
      if (auto alive = weak.lock()) alive->Complete(false);
    });
    scheduler.Schedule(delay, pending);
  }
  return DelayAwaitable{pending};
}

}  // namespace Vorkel::Common::Client::Misc
