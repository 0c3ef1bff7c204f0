/*
 * Checks how a wait for user input ends, with Waiter as the waiting coroutine. A Waiter starts
 * waiting in its constructor, and since completing a wait resumes it inside the call, outcomes can
 * be read right afterwards without an event loop. Only Continue yields success; the other endings
 * yield the cancelled error.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "session/UserInputCompletion.h"

namespace Vorkel::Common::Client::UI {
namespace {

using Result = UserInputCompletion::Result;

// Starts a wait and keeps its outcome, so that a test can see whether and how it ended.
struct Waiter {
  // Declared before the task: Run starts while the task member is being initialised, so its target
  // must already be constructed.
  std::optional<Result> outcome;
  QCoro::Task<> task;

  explicit Waiter(UserInputCompletion& completion) : task(Run(completion)) {}

  QCoro::Task<> Run(UserInputCompletion& completion) { outcome = co_await completion.WaitAsync(); }
};

TEST(UserInputCompletionTest, ContinueHandsTheTextToTheWaitOnce) {
  UserInputCompletion completion;
  Waiter waiter(completion);
  EXPECT_TRUE(completion.IsPending());
  EXPECT_FALSE(waiter.outcome);

  EXPECT_TRUE(completion.Continue("abc"));
  EXPECT_FALSE(completion.Continue("again"));
  EXPECT_FALSE(completion.Cancel());

  ASSERT_TRUE(waiter.outcome);
  EXPECT_TRUE(waiter.outcome->IsSuccess());
  ASSERT_TRUE(waiter.outcome->Data());
  EXPECT_EQ(waiter.outcome->Data()->StringValue(), "abc");
  EXPECT_FALSE(completion.IsPending());
}

TEST(UserInputCompletionTest, EveryOtherEndOfTheWaitIsAnError) {
  std::optional<Waiter> cancelled;
  std::optional<Waiter> replaced;
  // Must outlive shortLived, whose destructor resumes the coroutine that writes this outcome.
  std::optional<Waiter> orphaned;
  UserInputCompletion completion;
  // Built in place with emplace, since the coroutine holds a pointer to its Waiter, which
  // therefore must not move.
  cancelled.emplace(completion);
  EXPECT_TRUE(completion.Cancel());
  replaced.emplace(completion);
  {
    UserInputCompletion shortLived;
    orphaned.emplace(shortLived);
  }
  Waiter latest(completion);

  for (const auto* waiter : {&*cancelled, &*replaced, &*orphaned}) {
    ASSERT_TRUE(waiter->outcome);
    EXPECT_TRUE(waiter->outcome->IsError());
    EXPECT_EQ(waiter->outcome->Message(), UserInputCompletion::CancelledText);
  }
  EXPECT_FALSE(latest.outcome) << "a new wait ends only the one before it";
  EXPECT_TRUE(completion.Continue("x"));
  EXPECT_TRUE(latest.outcome);
}

TEST(UserInputCompletionTest, NothingIsPendingBeforeAWait) {
  UserInputCompletion completion;
  EXPECT_FALSE(completion.IsPending());
  EXPECT_FALSE(completion.Continue("x"));
  EXPECT_FALSE(completion.Cancel());
}

}  // namespace
}  // namespace Vorkel::Common::Client::UI
