/*
 * Checks the result factories and the log line through tables of named cases. Each case builds a
 * result, Observe reduces it to a comparable ObservedResult, and ExpectCases compares that with
 * the expected status, message, friendly message and data. The tables tell empty texts from absent
 * ones, since the factories differ in which they leave behind. Result types are checked at compile
 * time, and the log line by capturing standard output.
 */
#include "common/client/CommonContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "common/client/CancelledError.h"
#include "common/client/FriendlyFailureText.h"
#include "common/client/ObservedResult.h"
#include "common/client/TimeoutError.h"

namespace Vorkel::Common::Client::Api {
namespace {

using Http::FriendlyFailureText;
using Http::HttpResponseModel;
using Http::ResponseModel;
using Http::ResponseModelBase;
using Http::StringResponse;
using Http::test_support::Observe;
using Http::test_support::ObservedResult;
using Http::test_support::Texts;
using Http::test_support::WithData;

const std::string kError(ResponseModelBase::ErrorStatus);
// An absent text, as opposed to the empty "" that many of the expectations use.
const std::optional<std::string> kAbsent;

// The result is built by a callable rather than stored, so the factory runs inside the trace that
// names its case.
struct Case {
  const char* name;
  std::function<ObservedResult()> make;
  ObservedResult expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Adds the case's name to a failure message. EXPECT_EQ does not stop the loop, so one run
    // reports every case that differs.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(), c.expected);
  }
}

// GoogleTest builds a new fixture for each test, so no test sees changes that another made to
// these members.
class CommonContextTest : public ::testing::Test {
 protected:
  CommonContextTest() {
    // A failure whose status differs from kError, used to show that wrapping does not carry the
    // status over. Its friendly message is never set and is expected to stay absent.
    secondFailure_.SetStatus(std::string(ResponseModelBase::SecondErrorStatus));
    secondFailure_.SetMessage("relay failed");
  }

  static StringResponse Payload(const std::string& text) { return CommonContext::GetStringResponse(text); }

  CommonContext context_;
  ResponseModelBase secondFailure_;
};

// Results without a payload are expected to have an empty friendly message, even on failure, where
// the payload factories leave it absent unless one is given or chosen.
TEST_F(CommonContextTest, FactoriesWithoutPayloadSetTexts) {
  ExpectCases({
      {"success", [&] { return Observe(context_.SuccessResponse()); }, Texts("", "", "")},
      {"success with message", [&] { return Observe(context_.SuccessResponse("saved")); },
       Texts("", "saved", "")},
      {"error", [&] { return Observe(context_.ErrorResponse("bad")); }, Texts(kError, "bad", "")},
      // Unlike the payload factories, a failure from an exception gets no friendly text here.
      {"error from failure", [&] { return Observe(context_.ErrorResponse(Http::TimeoutError("late"))); },
       Texts(kError, "late", "")},
      {"static success", [] { return Observe(CommonContext::SuccessResponse2()); }, Texts("", "", "")},
      {"static error", [] { return Observe(CommonContext::ErrorResponse2("bad")); },
       Texts(kError, "bad", "")},
  });
}

// A newly built StringResponse counts as data whose text is absent, so that case expects WithData
// with kAbsent rather than Texts alone. The three exception cases differ in the exception's type,
// which decides the friendly message.
TEST_F(CommonContextTest, PayloadFactoriesSetTextsAndData) {
  ExpectCases({
      {"success with data",
       [] { return Observe(CommonContext::SuccessResponse<StringResponse>(Payload("v"))); },
       WithData(Texts("", "", ""), "v")},
      {"success with a new payload", [&] { return Observe(context_.SuccessResponse<StringResponse>()); },
       WithData(Texts("", "", ""), kAbsent)},
      {"error with friendly message",
       [] { return Observe(CommonContext::ErrorResponse<StringResponse>("bad", "try later")); },
       Texts(kError, "bad", "try later")},
      {"error from message", [] { return Observe(CommonContext::ErrorResponse<StringResponse>("bad")); },
       Texts(kError, "bad", kAbsent)},
      {"error from time-out",
       [&] { return Observe(context_.ErrorResponse<StringResponse>(Http::TimeoutError("no answer"))); },
       Texts(kError, "no answer", std::string(FriendlyFailureText::TimedOut))},
      {"error from cancellation",
       [&] { return Observe(context_.ErrorResponse<StringResponse>(Http::CancelledError("stopped"))); },
       Texts(kError, "stopped", std::string(FriendlyFailureText::Cancelled))},
      {"error from other failure",
       [&] { return Observe(context_.ErrorResponse<StringResponse>(std::runtime_error("broken"))); },
       Texts(kError, "broken", std::string(FriendlyFailureText::Other))},
      {"string success", [] { return Observe(CommonContext::SuccessStringResponse("text")); },
       WithData(Texts("", "", ""), "text")},
      {"string success without text", [] { return Observe(CommonContext::SuccessStringResponse()); },
       WithData(Texts("", "", ""), kAbsent)},
      {"string error", [] { return Observe(CommonContext::ErrorStringResponse("bad")); },
       WithData(Texts(kError, "bad", kAbsent), "bad")},
  });
}

// The inner results cover a failure, a success, another failure status and a result with nothing
// set. All of them must come out with the status kError, with their texts unchanged, absent ones
// included.
TEST_F(CommonContextTest, WrappingAnotherResultAlwaysFails) {
  ExpectCases({
      {"failure with data",
       [&] {
         auto inner = CommonContext::ErrorResponse<StringResponse>("inner", "friendly inner");
         // Gives the inner failure a payload, so that the expected result without data proves the
         // payload is left behind.
         inner.SetData(Payload("dropped"));
         return Observe(context_.ErrorResponse<StringResponse>(inner));
       },
       Texts(kError, "inner", "friendly inner")},
      {"success",
       [&] { return Observe(context_.ErrorResponse<StringResponse>(context_.SuccessResponse("done"))); },
       Texts(kError, "done", "")},
      {"second failure status",
       [&] { return Observe(context_.ErrorResponse<StringResponse>(secondFailure_)); },
       Texts(kError, "relay failed", kAbsent)},
      {"new result", [&] { return Observe(context_.ErrorResponse<StringResponse>(ResponseModelBase())); },
       Texts(kError, kAbsent, kAbsent)},
      {"result of another payload type",
       [&] {
         // This inner result is a ResponseModel<std::string>, not an HttpResponseModel; it can be
         // wrapped because the factory takes their common base. Its data holds the message too,
         // but only the message comes through.
         auto inner = CommonContext::NpErrorStringResponse("lower layer failed");
         return Observe(context_.ErrorResponse<StringResponse>(inner));
       },
       Texts(kError, "lower layer failed", kAbsent)},
      {"without payload, through the Np factory",
       [&] { return Observe(CommonContext::NpErrorResponse<StringResponse>(context_.ErrorResponse("bad"))); },
       Texts(kError, "bad", "")},
  });
}

// The cases without data are where this family differs: a success with no payload, or a string
// success with no text, is expected to have no data at all. A string error does carry its message
// as data.
TEST_F(CommonContextTest, NpFactoriesBuildResponseModels) {
  ExpectCases({
      {"success with data",
       [] { return Observe(CommonContext::NpSuccessResponse<StringResponse>(Payload("v"))); },
       WithData(Texts("", "", ""), "v")},
      {"success leaves data absent",
       [] { return Observe(CommonContext::NpSuccessResponse<StringResponse>()); }, Texts("", "", "")},
      {"error with friendly message",
       [] { return Observe(CommonContext::NpErrorResponse<StringResponse>("bad", "try later")); },
       Texts(kError, "bad", "try later")},
      {"error from message", [] { return Observe(CommonContext::NpErrorResponse<StringResponse>("bad")); },
       Texts(kError, "bad", kAbsent)},
      {"error from failure",
       [] { return Observe(CommonContext::NpErrorResponse<StringResponse>(Http::TimeoutError("late"))); },
       Texts(kError, "late", std::string(FriendlyFailureText::TimedOut))},
      {"string success carries the text itself",
       [] { return Observe(CommonContext::NpSuccessStringResponse("t")); }, WithData(Texts("", "", ""), "t")},
      {"string success without text", [] { return Observe(CommonContext::NpSuccessStringResponse()); },
       Texts("", "", "")},
      {"string error", [] { return Observe(CommonContext::NpErrorStringResponse("bad")); },
       WithData(Texts(kError, "bad", kAbsent), "bad")},
  });
}

// The operands of decltype are not evaluated, so no factory runs here; a wrong return type stops
// the build instead of failing the test.
TEST_F(CommonContextTest, FactoriesReturnTheirResultTypes) {
  static_assert(std::is_same_v<decltype(context_.SuccessResponse()), ResponseModel<>>);
  static_assert(std::is_same_v<decltype(context_.ErrorResponse("m")), ResponseModel<>>);
  static_assert(std::is_same_v<decltype(context_.SuccessResponse<int>()), HttpResponseModel<int>>);
  // This overload is static, so it is named through the class, while the success factory without
  // data needs an object.
  static_assert(std::is_same_v<decltype(CommonContext::ErrorResponse<int>("m")), HttpResponseModel<int>>);
  static_assert(
      std::is_same_v<decltype(CommonContext::SuccessStringResponse()), HttpResponseModel<StringResponse>>);
  static_assert(std::is_same_v<decltype(CommonContext::NpSuccessResponse<int>()), ResponseModel<int>>);
  static_assert(
      std::is_same_v<decltype(CommonContext::NpErrorStringResponse("m")), ResponseModel<std::string>>);
  // A text given to the plain success factory is its message, never a payload.
  static_assert(std::is_same_v<decltype(context_.SuccessResponse(std::string("m"))), ResponseModel<>>);
}

TEST_F(CommonContextTest, SuccessWithANewPayloadUsesItsDefaults) {
  // A default other than zero shows that the member's own initializer ran, not just zeroing.
  struct Defaults {
    int count = 3;
  };
  const HttpResponseModel<Defaults> result = context_.SuccessResponse<Defaults>();
  // ASSERT leaves the test here if there is no data, so the next line never dereferences an empty
  // optional.
  ASSERT_TRUE(result.Data().has_value());
  EXPECT_EQ(result.Data()->count, 3);
}

TEST_F(CommonContextTest, LogDebugWritesOneLineWithDateAndTime) {
  ::testing::internal::CaptureStdout();
  // The call must stand between starting the capture and reading it, because GetCapturedStdout
  // also ends the capture.
  context_.LogDebug("relay answered");
  const std::string output = ::testing::internal::GetCapturedStdout();
  // MatchesRegex must match the whole output, so a second line or a missing line end fails. The
  // separator's bar is escaped because a bare one means alternation, and the counts in braces need
  // a regex engine that supports them, such as POSIX extended.
  EXPECT_THAT(output, ::testing::MatchesRegex(
                          "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \\| relay answered\n"));
}

}  // namespace
}  // namespace Vorkel::Common::Client::Api
