/*
 * Checks the factories for results with and without payload, first by compile-time assertions on
 * the type relations and return types, then by a table of calls. Each table row holds a callable
 * that builds a result and reduces it with Observe to an ObservedResult, so results of different
 * payload types can share one table and one comparison. A last test covers a payload type that has
 * no default constructor.
 */
#include "common/client/ResponseModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "common/client/FriendlyFailureText.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/ObservedResult.h"
#include "common/client/StringResponse.h"
#include "common/client/TimeoutError.h"

namespace Vorkel::Common::Http {
namespace {

using test_support::Observe;
using test_support::ObservedResult;
using test_support::Texts;
using test_support::WithData;

const std::string kError(ResponseModelBase::ErrorStatus);
// Stands for a text that was never set, as opposed to "".
const std::optional<std::string> kAbsent;

// Both result families share ResponseModelBase, so either can be passed to ErrorResponse<T>(const
// ResponseModelBase&). Beyond that they must stay unrelated: a conversion in either direction
// would let one be returned silently in place of the other.
static_assert(std::is_base_of_v<ResponseModelBase, ResponseModel<>>);
static_assert(std::is_base_of_v<ResponseModel<>, ResponseModel<StringResponse>>);
static_assert(std::is_base_of_v<ResponseModelBase, HttpResponseModel<StringResponse>>);
static_assert(!std::is_base_of_v<ResponseModel<>, HttpResponseModel<StringResponse>>);
static_assert(!std::is_convertible_v<ResponseModel<StringResponse>, HttpResponseModel<StringResponse>>);
static_assert(!std::is_convertible_v<HttpResponseModel<StringResponse>, ResponseModel<StringResponse>>);

// The factories are called through ResponseModel<>, so the explicit type argument alone must
// decide the returned type: none gives ResponseModel<>, while int gives ResponseModel<int>.
static_assert(std::is_same_v<decltype(ResponseModel<>::SuccessResponse()), ResponseModel<>>);
static_assert(std::is_same_v<decltype(ResponseModel<>::SuccessResponse<int>(1)), ResponseModel<int>>);
static_assert(std::is_same_v<decltype(ResponseModel<>::ErrorResponse<int>("m")), ResponseModel<int>>);
static_assert(std::is_same_v<decltype(ResponseModel<>::SuccessStringResponse()), ResponseModel<std::string>>);

// A payload without a constructor without arguments still gets a success without data.
struct NoDefault {
  // Declaring this constructor suppresses the implicit default one, which is what the test at the
  // end relies on.
  explicit NoDefault(int value) : value(value) {}
  int value;
};

// Wraps the text in a StringResponse and returns it as a success, so its status and both messages
// are empty rather than absent.
ResponseModel<StringResponse> Payload(const std::string& text) {
  StringResponse payload;
  payload.SetStringValue(text);
  return ResponseModel<>::SuccessResponse<StringResponse>(payload);
}

TEST(ResponseModelTest, FactoriesSetTextsAndData) {
  struct Case {
    const char* name;
    std::function<ObservedResult()> make;
    ObservedResult expected;
  };
  // Built outside the table because it needs several setter calls. Its row captures it by
  // reference, which holds because the callables run before this function returns. The friendly
  // text is left unset and must arrive absent in the wrapping error.
  ResponseModelBase secondFailure;
  secondFailure.SetStatus(std::string(ResponseModelBase::SecondErrorStatus));
  secondFailure.SetMessage("relay failed");

  // The rows fix which texts are empty and which are absent. An error without payload has the
  // friendly text "", but a typed error made from a message alone has none. String rows also
  // separate a present empty payload from an absent one, and a string error repeats its message as
  // data.
  const std::vector<Case> cases = {
      {"success without payload", [] { return Observe(ResponseModel<>::SuccessResponse()); },
       Texts("", "", "")},
      {"error without payload", [] { return Observe(ResponseModel<>::ErrorResponse("bad")); },
       Texts(kError, "bad", "")},
      {"success with data", [] { return Observe(Payload("value")); }, WithData(Texts("", "", ""), "value")},
      {"success leaving data absent",
       [] { return Observe(ResponseModel<>::SuccessResponse<StringResponse>()); }, Texts("", "", "")},
      {"error with friendly message",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>("bad", "try later")); },
       Texts(kError, "bad", "try later")},
      {"error with absent friendly message",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>("bad", std::nullopt)); },
       Texts(kError, "bad", kAbsent)},
      {"error from message", [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>("bad")); },
       Texts(kError, "bad", kAbsent)},
      {"error wrapping a failure with data",
       [] {
         auto inner = ResponseModel<>::ErrorResponse<StringResponse>("inner", "friendly inner");
         // The inner failure is given data on purpose: the expected value has texts but no data,
         // which shows that wrapping drops the payload.
         inner.SetData(StringResponse());
         return Observe(ResponseModel<>::ErrorResponse<StringResponse>(inner));
       },
       Texts(kError, "inner", "friendly inner")},
      {"error wrapping a success",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>(Payload("x"))); },
       Texts(kError, "", "")},
      {"error wrapping the second failure status",
       [&] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>(secondFailure)); },
       Texts(kError, "relay failed", kAbsent)},
      {"error wrapping a new result",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>(ResponseModelBase())); },
       Texts(kError, kAbsent, kAbsent)},
      {"error from time-out",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>(TimeoutError("no answer"))); },
       Texts(kError, "no answer", std::string(FriendlyFailureText::TimedOut))},
      {"error from other failure",
       [] { return Observe(ResponseModel<>::ErrorResponse<StringResponse>(std::runtime_error("broken"))); },
       Texts(kError, "broken", std::string(FriendlyFailureText::Other))},
      {"string success", [] { return Observe(ResponseModel<>::SuccessStringResponse("text")); },
       WithData(Texts("", "", ""), "text")},
      {"string success with empty text", [] { return Observe(ResponseModel<>::SuccessStringResponse("")); },
       WithData(Texts("", "", ""), "")},
      {"string success without text", [] { return Observe(ResponseModel<>::SuccessStringResponse()); },
       Texts("", "", "")},
      {"string error", [] { return Observe(ResponseModel<>::ErrorStringResponse("bad")); },
       WithData(Texts(kError, "bad", kAbsent), "bad")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The factory runs here, under the trace, so a failure is reported with the name of its row.
    EXPECT_EQ(c.make(), c.expected);
  }
}

// The call without arguments compiles only while the data is held in an optional that starts
// empty; a plain member of type T would need a default constructor.
TEST(ResponseModelTest, SuccessWithoutDataNeedsNoDefaultConstructor) {
  const ResponseModel<NoDefault> result = ResponseModel<>::SuccessResponse<NoDefault>();
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_FALSE(result.Data().has_value());

  const ResponseModel<NoDefault> withData = ResponseModel<>::SuccessResponse<NoDefault>(NoDefault(7));
  // ASSERT ends the test when the data is absent, so the next line does not dereference an empty
  // optional.
  ASSERT_TRUE(withData.Data().has_value());
  EXPECT_EQ(withData.Data()->value, 7);
}

}  // namespace
}  // namespace Vorkel::Common::Http
