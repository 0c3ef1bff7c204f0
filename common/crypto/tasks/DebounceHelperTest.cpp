/*
 * Drives the debouncer with a hand-moved clock, so that waits end inside Advance and results can
 * be checked on the next line without sleeping. Recording supplies actions that note their id and
 * the clock time in runs_. The last test leaves the debouncer aside and runs the Qt scheduler on a
 * real event loop.
 */
#include "common/crypto/tasks/DebounceHelper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "common/crypto/tasks/ManualDelayScheduler.h"

namespace Vorkel::Common::Client::Misc {
namespace {

using namespace std::chrono_literals;

class DebounceHelperTest : public ::testing::Test {
 protected:
  // Declared before helper_, whose initializer copies this pointer.
  std::shared_ptr<Testing::ManualDelayScheduler> clock_ = std::make_shared<Testing::ManualDelayScheduler>();
  DebounceHelper helper_{clock_};
  std::vector<std::pair<int, std::chrono::milliseconds>> runs_;

  DebounceHelper::Action Recording(int id) {
    // The coroutine reaches its captures through the lambda object, which must therefore outlive
    // it; DebounceAsync keeps the action in its own frame until the action's task is done.
    return [this, id](CancellationToken) -> QCoro::Task<void> {
      runs_.emplace_back(id, clock_->Now());
      co_return;
    };
  }
};

TEST_F(DebounceHelperTest, OnlyTheLastOfABurstRuns) {
  auto first = helper_.DebounceAsync(Recording(1), 300);
  clock_->Advance(100ms);
  auto second = helper_.DebounceAsync(Recording(2), 300);
  EXPECT_TRUE(first.isReady());
  clock_->Advance(100ms);
  auto third = helper_.DebounceAsync(Recording(3), 300);
  EXPECT_TRUE(second.isReady());
  // The third call starts at 200 ms and is due at 500 ms; this stops at 499 ms.
  clock_->Advance(299ms);
  EXPECT_TRUE(runs_.empty());
  EXPECT_FALSE(third.isReady());
  clock_->Advance(1ms);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].first, 3);
  EXPECT_EQ(runs_[0].second, 500ms);
  EXPECT_TRUE(third.isReady());
}

TEST_F(DebounceHelperTest, ZeroDelayRunsWithinTheCall) {
  auto call = helper_.DebounceAsync(Recording(1), 0);
  EXPECT_TRUE(call.isReady());
  ASSERT_EQ(runs_.size(), 1u);
}

TEST_F(DebounceHelperTest, NewCallCancelsARunningAction) {
  std::optional<CancellationToken> seen;
  // A wait completed by hand keeps the first action suspended for as long as the test needs.
  auto pendingAction = std::make_shared<PendingDelay>();
  auto first = helper_.DebounceAsync(
      [&](CancellationToken token) -> QCoro::Task<void> {
        seen = token;
        co_await DelayAwaitable{pendingAction};
      },
      10);
  clock_->Advance(10ms);
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->IsCancellationRequested());
  auto second = helper_.DebounceAsync(Recording(2), 10);
  EXPECT_TRUE(seen->IsCancellationRequested());
  pendingAction->Complete(true);
  EXPECT_TRUE(first.isReady());
  clock_->Advance(10ms);
  EXPECT_EQ(runs_.size(), 1u);
}

TEST(QtDelaySchedulerTest, CompletesOnTheEventLoop) {
  int argc = 0;
  QCoreApplication application(argc, nullptr);
  QtDelayScheduler scheduler;
  CancellationTokenSource source;
  auto pending = std::make_shared<PendingDelay>();
  scheduler.Schedule(1ms, pending);
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  // WaitForMoreEvents blocks until an event arrives, so the loop does not spin between checks.
  while (!pending->IsDone() && loop.processEvents(QEventLoop::WaitForMoreEvents)) {
  }
  EXPECT_TRUE(pending->IsDone());
}

}  // namespace
}  // namespace Vorkel::Common::Client::Misc
