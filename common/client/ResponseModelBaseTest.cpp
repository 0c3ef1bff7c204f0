/*
 * Checks how a bare result reads its status text and edits its message. The tests set texts
 * directly, call a method and compare the stored texts or the two predicates. Absent and empty
 * texts are kept apart in the expectations, because callers can see the difference.
 */
#include "common/client/ResponseModelBase.h"

#include "common/proto/Errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorkel::Common::Http {
namespace {

using ::testing::HasSubstr;

// The constants are string views; owning copies let the tests store them in and compare them with
// optional strings.
const std::string kError(ResponseModelBase::ErrorStatus);
const std::string kSecondError(ResponseModelBase::SecondErrorStatus);

ResponseModelBase WithStatus(std::optional<std::string> status) {
  ResponseModelBase result;
  result.SetStatus(std::move(status));
  return result;
}

// Equal texts would make the second failure status defeat success too, and an empty ErrorStatus
// would turn the factories' successes, whose status is "", into failures.
TEST(ResponseModelBaseTest, StatusTextsAreDistinctAndNotEmpty) {
  EXPECT_FALSE(ResponseModelBase::ErrorStatus.empty());
  EXPECT_FALSE(ResponseModelBase::SecondErrorStatus.empty());
  EXPECT_NE(ResponseModelBase::ErrorStatus, ResponseModelBase::SecondErrorStatus);
}

TEST(ResponseModelBaseTest, NewResultHasAbsentTextsAndIsASuccess) {
  const ResponseModelBase result;
  EXPECT_EQ(result.Status(), std::nullopt);
  EXPECT_EQ(result.Message(), std::nullopt);
  EXPECT_EQ(result.FriendlyMessage(), std::nullopt);
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_FALSE(result.IsError());
}

TEST(ResponseModelBaseTest, SuccessAndErrorFollowTheStatus) {
  struct Case {
    const char* name;
    std::optional<std::string> status;
    bool isSuccess;
    bool isError;
  };
  std::string upperError = kError;
  for (char& c : upperError) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The status is compared exactly: "ERROR" and " error" differ from "error", so both count as
  // success and not as an error.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, true, false},
      {"empty", "", true, false},
      {"error status", kError, false, true},
      // The second failure status marks a failure without defeating success.
      {"second error status", kSecondError, true, true},
      {"error status in other letter case", upperError, true, false},
      {"error status with white space", " " + kError, true, false},
      {"other text", "ok", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResponseModelBase result = WithStatus(c.status);
    EXPECT_EQ(result.IsSuccess(), c.isSuccess);
    EXPECT_EQ(result.IsError(), c.isError);
    // ThrowIfError has to follow IsSuccess. The row with the second failure status shows this:
    // isError is true, yet no exception is expected.
    if (c.isSuccess) {
      EXPECT_NO_THROW(result.ThrowIfError());
    } else {
      EXPECT_THROW(result.ThrowIfError(), ApplicationError);
    }
  }
}

TEST(ResponseModelBaseTest, ThrowIfErrorCarriesTheMessage) {
  ResponseModelBase result;
  result.SetError("the relay refused the request");
  try {
    result.ThrowIfError();
    // Reached only if ThrowIfError returned normally; without it the test would pass when nothing
    // is thrown.
    FAIL() << "no exception";
  } catch (const ApplicationError& failure) {
    // A substring is matched because the exception text wraps the message in fixed words.
    EXPECT_THAT(failure.what(), HasSubstr("the relay refused the request"));
  }

  // The message is absent here; it is rendered as an empty text, so the missing value does not
  // prevent the exception.
  ResponseModelBase withoutMessage = WithStatus(kError);
  EXPECT_THROW(withoutMessage.ThrowIfError(), ApplicationError);
}

TEST(ResponseModelBaseTest, SetErrorWithoutMessageKeepsTheTexts) {
  ResponseModelBase result;
  result.SetMessage("message");
  result.SetFriendlyMessage("friendly");
  result.SetError();
  EXPECT_EQ(result.Status(), kError);
  EXPECT_EQ(result.Message(), "message");
  EXPECT_EQ(result.FriendlyMessage(), "friendly");
}

// The status starts as "" so that the comparison with kError proves the call changed it, while the
// friendly text must survive.
TEST(ResponseModelBaseTest, SetErrorWithMessageReplacesOnlyTheMessage) {
  ResponseModelBase result;
  result.SetStatus("");
  result.SetMessage("old");
  result.SetFriendlyMessage("friendly");
  result.SetError("new");
  EXPECT_EQ(result.Status(), kError);
  EXPECT_EQ(result.Message(), "new");
  EXPECT_EQ(result.FriendlyMessage(), "friendly");
}

TEST(ResponseModelBaseTest, AddErrorAppendsToAMessageAndReplacesABlankOne) {
  struct Case {
    const char* name;
    std::optional<std::string> current;
    std::optional<std::string> added;
    std::optional<std::string> expected;
  };
  // The first four rows have a blank message, which the addition replaces, even by an absent one.
  // The others have real text, so the separator is appended even when the addition is empty or
  // absent, giving "first; ".
  const std::vector<Case> cases = {
      {"absent message", std::nullopt, "added", "added"},
      {"empty message", "", "added", "added"},
      {"white space message", " \t\r\n", "added", "added"},
      {"absent message, absent addition", std::nullopt, std::nullopt, std::nullopt},
      {"message", "first", "second", "first; second"},
      {"message, empty addition", "first", "", "first; "},
      {"message, absent addition", "first", std::nullopt, "first; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseModelBase result;
    result.SetStatus("");
    result.SetMessage(c.current);
    result.SetFriendlyMessage("friendly");
    result.AddError(c.added);
    EXPECT_EQ(result.Status(), kError);
    EXPECT_EQ(result.Message(), c.expected);
    EXPECT_EQ(result.FriendlyMessage(), "friendly");
  }
}

// The first call finds an absent message and stores "first" without a separator; the second call
// then appends "; second".
TEST(ResponseModelBaseTest, AddErrorTwiceKeepsBothMessages) {
  ResponseModelBase result;
  result.AddError("first");
  result.AddError("second");
  EXPECT_EQ(result.Message(), "first; second");
}

}  // namespace
}  // namespace Vorkel::Common::Http
