#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "common/crypto/tasks/CancellationTokenSource.h"
#include "common/crypto/tasks/DelayScheduler.h"

namespace Vorkel::Common::Client::Misc {

// Runs an action only after a quiet period: of a burst of calls closer together than the delay, only the last
// runs its action, the delay after it. A call also cancels the token of an action that is still running.
// Calls come from one thread; the helper must outlive them.
class DebounceHelper {
 public:
  using Action = std::function<QCoro::Task<void>(CancellationToken)>;

  explicit DebounceHelper(std::shared_ptr<IDelayScheduler> scheduler = std::make_shared<QtDelayScheduler>());

  // Completes quietly, without running the action, when a newer call replaced this one during the wait (or
  // right after it). Otherwise completes when the action's task does, passing on its failure.
  QCoro::Task<void> DebounceAsync(Action action, int delayMilliseconds);

 private:
  std::shared_ptr<IDelayScheduler> scheduler_;
  std::shared_ptr<CancellationTokenSource> current_;
};

}  // namespace Vorkel::Common::Client::Misc
