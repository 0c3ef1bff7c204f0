/*
 * Checks which user text each kind of exception is given, by passing exceptions through
 * FriendlyFailureText::For and comparing with its constants. The choice follows the dynamic type:
 * exact for a time-out, by inheritance for a cancellation, and a general text for the rest. Two
 * kinds derived here probe the border between those rules.
 */
#include "common/client/FriendlyFailureText.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/client/CancelledError.h"
#include "common/client/TimeoutError.h"

namespace Vorkel::Common::Http {
namespace {

// Fails the exact type comparison but still passes the cast to CancelledError, since TimeoutError
// is itself a kind of cancellation.
class ConnectTimeoutError : public TimeoutError {
 public:
  using TimeoutError::TimeoutError;
};

class UserCancelledError : public CancelledError {
 public:
  using CancelledError::CancelledError;
};

// Were two texts equal, the table below could not tell a wrong branch from the right one.
TEST(FriendlyFailureTextTest, TextsAreDistinct) {
  EXPECT_NE(FriendlyFailureText::TimedOut, FriendlyFailureText::Cancelled);
  EXPECT_NE(FriendlyFailureText::TimedOut, FriendlyFailureText::Other);
  EXPECT_NE(FriendlyFailureText::Cancelled, FriendlyFailureText::Other);
}

TEST(FriendlyFailureTextTest, TextFollowsTheKindOfFailure) {
  struct Case {
    const char* name;
    // A function that makes the exception when called, because storing exceptions by value as
    // std::exception would slice off the very type under test.
    std::function<std::string()> text;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"time-out", [] { return FriendlyFailureText::For(TimeoutError("late")); },
       FriendlyFailureText::TimedOut},
      // The time-out text goes to the time-out kind alone; a kind derived from it is still a cancellation.
      {"kind derived from time-out", [] { return FriendlyFailureText::For(ConnectTimeoutError("late")); },
       FriendlyFailureText::Cancelled},
      {"cancellation", [] { return FriendlyFailureText::For(CancelledError("stop")); },
       FriendlyFailureText::Cancelled},
      {"kind derived from cancellation", [] { return FriendlyFailureText::For(UserCancelledError("stop")); },
       FriendlyFailureText::Cancelled},
      {"runtime error", [] { return FriendlyFailureText::For(std::runtime_error("x")); },
       FriendlyFailureText::Other},
      {"invalid argument", [] { return FriendlyFailureText::For(std::invalid_argument("x")); },
       FriendlyFailureText::Other},
      {"plain exception", [] { return FriendlyFailureText::For(std::exception()); },
       FriendlyFailureText::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text(), c.expected);
  }
}

TEST(FriendlyFailureTextTest, FailureSeenThroughABaseReferenceKeepsItsKind) {
  const TimeoutError timeout("late");
  // typeid on a reference to a polymorphic type yields the type of the object, not of the
  // reference, so the time-out is still recognised.
  const std::exception& asException = timeout;
  EXPECT_EQ(FriendlyFailureText::For(asException), FriendlyFailureText::TimedOut);
}

}  // namespace
}  // namespace Vorkel::Common::Http
