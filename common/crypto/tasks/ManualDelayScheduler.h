#pragma once

#include <algorithm>
#include <vector>

#include "common/crypto/tasks/DelayScheduler.h"

namespace Vorkel::Common::Testing {

// A clock that moves only when a test says so; waits that come due complete in the order of their ends.
class ManualDelayScheduler : public Client::Misc::IDelayScheduler {
 public:
  void Schedule(std::chrono::milliseconds delay,
                std::shared_ptr<Client::Misc::PendingDelay> pending) override {
    waits_.push_back({now_ + delay, std::move(pending)});
  }

  void Advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    for (;;) {
      auto next = std::ranges::min_element(waits_, {}, &Wait::due);
      if (next == waits_.end() || next->due > until) break;
      now_ = next->due;
      auto pending = next->pending;
      waits_.erase(next);
      pending->Complete(true);
    }
    now_ = until;
  }

  std::chrono::milliseconds Now() const { return now_; }

 private:
  struct Wait {
    std::chrono::milliseconds due;
    std::shared_ptr<Client::Misc::PendingDelay> pending;
  };
  std::chrono::milliseconds now_{0};
  std::vector<Wait> waits_;
};

}  // namespace Vorkel::Common::Testing
