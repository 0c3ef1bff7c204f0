/*
 * Holds the lifting JSON reader to the plain JSON library: a body goes through both, and the
 * documents, typed envelopes or errors are compared. The parameterised cases cover the parse
 * alone, with thresholds low enough that short texts are lifted too. The other tests check the
 * spans the scan finds, how the caller's check is called, what becomes of the body's memory, and
 * the bounds on values and levels. The reader takes its body by value, so bodies are passed as
 * copies except where the buffer itself is followed.
 */
#include "common/client/JsonReplyReader.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/client/HttpResponseModel.h"
#include "tunnel/MessageSendPollResponse.h"

namespace Vorkel::Common::Client::Api {
namespace {

using Envelope = Http::HttpResponseModel<Tavri::Tunnel::Shared::Models::MessageSendPollResponse>;

const JsonReplyCheck NoCheck = [] {};
// Short enough that the cases below lift their texts without being long themselves.
constexpr std::size_t MinLifted = 4;

struct ParseCase {
  const char* name;
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class JsonReplyReaderParseTest : public ::testing::TestWithParam<ParseCase> {};

// Whatever the body, the document or the error is the JSON library's own.
TEST_P(JsonReplyReaderParseTest, ReadsAsTheJsonLibraryDoes) {
  const std::string& body = GetParam().body;
  std::optional<nlohmann::json> expected;
  // Stays empty when the library accepts the body; the checks below go by whether expected holds a
  // document.
  std::string expectedError;
  try {
    expected = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& failure) {
    expectedError = failure.what();
  }
  // 4 lifts the longer texts, 1 lifts even a key such as "a", and 65,536 lifts nothing from these
  // short bodies, so the reader's ordinary path is compared as well.
  for (const std::size_t minLifted : {MinLifted, std::size_t{1}, DefaultMinLiftedText}) {
    SCOPED_TRACE(minLifted);
    if (expected) {
      EXPECT_EQ(ParseJsonReply(body, NoCheck, minLifted), *expected);
    } else {
      EXPECT_THROW(ParseJsonReply(body, NoCheck, minLifted), nlohmann::json::exception);
    }
  }
  // A parse error's text names a position and what was last read, and lifting a text shifts both.
  // The wording is therefore compared only for bodies with nothing to lift; for the rest the loop
  // above asks only for the exception type.
  if (!expected && FindPlainTexts(body, MinLifted, NoCheck).empty()) {
    try {
      ParseJsonReply(body, NoCheck, MinLifted);
    } catch (const nlohmann::json::exception& failure) {
      EXPECT_EQ(failure.what(), expectedError);
    }
  }
}

// The bodies pair long texts with what could mislead a scan for quotes: escapes, non-ASCII bytes,
// missing ends, and texts where the grammar allows none. Some literals are split after \x01 and
// \xff because a hex escape takes in every hex digit that follows, and the "ef" of "efgh" would
// become part of it.
INSTANTIATE_TEST_SUITE_P(
    Bodies, JsonReplyReaderParseTest,
    ::testing::Values(
        ParseCase{"Envelope", R"({"Status":"","Data":{"Message":"QUJDREVGR0g=","MessageNumber":3}})"},
        ParseCase{"TopLevelText", R"("abcdefgh")"},
        ParseCase{"TextsInAnArray", R"(["abcdefgh", "", "ab", "ijklmnop", null, 1.5, -2, true])"},
        ParseCase{"LongKey", R"({"abcdefgh":"value-of-it","abcdefgh":"second-wins"})"},
        ParseCase{"EscapesGoTheLibrarysWay", R"({"m":"abc\"def\\ghi\/jkl\n","n":"\u00e9t\u00e9 long"})"},
        ParseCase{"EscapedQuoteBeforeALongText", R"(["ab\"", "cdefghij"])"},
        ParseCase{"QuoteAtTheSpanEdges", R"(["\"abcdefgh\"", "abcdefgh\\", "\\"])"},
        ParseCase{"BackslashAtTheEnd", R"(["abcdefgh\\"])"},
        ParseCase{"Unicode",
                  "[\"caf\xc3\xa9 au lait\", \"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\"]"},
        ParseCase{"ControlCharacterInALongText",
                  "[\"abcd\x01"
                  "efgh\"]"},
        ParseCase{"TabInALongText", "[\"abcd\tefgh\"]"},
        ParseCase{"InvalidUtf8InALongText",
                  "[\"abcd\xff"
                  "efgh\"]"},
        ParseCase{"TruncatedInALongText", R"({"Data":{"Message":"abcdefghijk)"},
        ParseCase{"TruncatedAfterALongText", R"({"Data":{"Message":"abcdefghijk")"},
        ParseCase{"TruncatedAfterABackslash", R"(["abcdefgh\)"},
        ParseCase{"LongTextWhereAColonBelongs", R"({"a" "abcdefgh"})"},
        ParseCase{"LongTextAfterANumber", R"([1"abcdefgh"])"},
        ParseCase{"LongTextAfterTheValue", R"({"a":1} "abcdefgh")"},
        ParseCase{"BadLiteralBeforeALongText", R"([tru"abcdefgh"])"},
        ParseCase{"BareQuoteInsideNothing", R"(")"}, ParseCase{"Empty", ""}, ParseCase{"Null", "null"}));

// Spans count bytes from the start of the body and leave out the quotes: in {"k":"abcd"} the
// opening quote is at 5, so the text is {6, 10}, and the key is too short at one character. A text
// with an escape is dropped whole, and the scan must still find its true closing quote, or the
// text after it would be read inside out.
TEST(JsonReplyReaderTest, FindsOnlyWholePlainTexts) {
  const struct {
    const char* name;
    std::string body;
    std::vector<PlainTextSpan> spans;
  } cases[] = {
      {"Plain", R"({"k":"abcd"})", {{6, 10}}},
      {"TooShort", R"({"k":"abc"})", {}},
      {"EscapedQuoteHidesTheNextText", R"(["a\"abcd"])", {}},
      {"EscapedBackslashEndsNothing", R"(["\\", "abcd"])", {{8, 12}}},
      {"NonAsciiBreaksIt", "[\"ab\xc3\xa9\", \"abcd\"]", {{10, 14}}},
      {"NeverClosed", R"(["abcdefgh)", {}},
      {"EndsOnABackslash", R"(["ab\)", {}},
      {"Two", R"(["abcd","efgh"])", {{2, 6}, {9, 13}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindPlainTexts(c.body, MinLifted, NoCheck), c.spans) << c.name;
  }
}

TEST(JsonReplyReaderTest, ChecksAsItWalksALongBody) {
  // The text alone is five times the check interval, so a walk over it must call the check at
  // least five times; the test leaves room for more calls.
  const std::string body = "[\"" + std::string(5 * JsonReplyCheckBytes, 'x') + "\"]";
  int checks = 0;
  const JsonReplyCheck counting = [&checks] { ++checks; };
  ParseJsonReply(body, counting);
  EXPECT_GE(checks, 5);

  const JsonReplyCheck expired = [] { throw std::runtime_error("too late"); };
  // The check's exception must come through as it was thrown. The JSON library's own exceptions do
  // not derive from std::runtime_error, so a parse failure could not pass for it.
  EXPECT_THROW(ParseJsonReply(body, expired), std::runtime_error);
}

// The longest text becomes the envelope's with the body's own buffer; the others are copies of theirs.
TEST(JsonReplyReaderTest, ReadsAnEnvelopeWithItsLongTexts) {
  const std::string message(200'000, 'M');
  const std::string status(70'000, 'S');
  const std::string body = R"({"Status":")" + status + R"(","Data":{"Message":")" + message +
                           R"(","MessageNumber":7,"SenderPubKeyBytes":"AAEC","Status":"\u00e9"}})";
  // Both long texts exceed the default threshold of 65,536, while the inner Status is written as
  // an escape and has to take the library's path.
  const Envelope read = ReadJsonReply<Envelope>(body, NoCheck);
  const Envelope expected = nlohmann::json::parse(body).get<Envelope>();
  ASSERT_TRUE(read.Data());
  EXPECT_EQ(read.Status(), status);
  EXPECT_EQ(read.Data()->Message(), message);
  EXPECT_EQ(read.Data()->MessageNumber(), 7);
  EXPECT_EQ(read.Data()->Status(), "\xc3\xa9");
  // Comparing the two envelopes as written JSON also covers the members not checked one by one
  // above.
  EXPECT_EQ(nlohmann::ordered_json(read), nlohmann::ordered_json(expected));
}

// The body's buffer ends up in the envelope: a copy anywhere on the way would cost the text's size again.
TEST(JsonReplyReaderTest, TheLongestTextKeepsTheBodysBuffer) {
  std::string body = R"({"Data":{"Message":")" + std::string(300'000, 'M') + R"(","Status":")" +
                     std::string(100'000, 'S') + R"("}})";
  // Taken before the move. A string this long lives on the heap, so moving it hands on the same
  // address, whereas passing a copy would give the reader another buffer.
  const char* buffer = body.data();
  const Envelope read = ReadJsonReply<Envelope>(std::move(body), NoCheck);
  ASSERT_TRUE(read.Data() && read.Data()->Message());
  // The text began 20 characters into the body, after {"Data":{"Message":", yet it must now start
  // at the buffer's first byte: it has to be shifted to the front in place, not copied out.
  EXPECT_EQ(read.Data()->Message()->data(), buffer);
  EXPECT_EQ(read.Data()->Message()->size(), 300'000U);
  EXPECT_EQ(read.Data()->Status()->size(), 100'000U);
}

// The typed read must fail with the same words whether or not texts were lifted. The low threshold
// lifts the run of 100 percent signs, so that refusal is reached with a lifted text.
TEST(JsonReplyReaderTest, RefusesWhatTheTypedReadRefuses) {
  const std::vector<std::string> bodies = {
      R"({"Data":{"Message":12}})", "[1]", "null", R"({"Data":{"MessageNumber":"1"}})",
      R"({"Data":{"SenderPubKeyBytes":")" + std::string(100, '%') + R"("}})"};
  for (const std::string& body : bodies) {
    std::string expected;
    try {
      nlohmann::json::parse(body).get<Envelope>();
    } catch (const std::exception& failure) {
      expected = failure.what();
    }
    // An empty text would mean the library accepted the body, leaving no refusal to compare with.
    ASSERT_FALSE(expected.empty()) << body;
    try {
      ReadJsonReply<Envelope>(body, NoCheck, MinLifted);
      ADD_FAILURE() << body;
    } catch (const std::exception& failure) {
      EXPECT_EQ(failure.what(), expected) << body;
    }
  }
}

// Many tiny values or deep nesting would cost the document many times the body's size: refused at the bounds.
TEST(JsonReplyReaderTest, RefusesMoreValuesOrLevelsThanAnAnswerHolds) {
  // Writes an array of count zeros: the loop adds count - 1 of them and the return adds the last,
  // so count must be at least 1.
  const auto zeros = [](std::size_t count) {
    std::string body = "[";
    for (std::size_t i = 1; i < count; ++i) body += "0,";
    return body + "0]";
  };
  const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  struct Case {
    const char* name;
    std::string body;
    const char* error;
  };
  // The array counts as a value too: 99,999 zeros and their array make exactly 100,000 and pass,
  // while 100,000 zeros make 100,001 and are refused. For nesting, 64 open brackets pass and 65 do
  // not. A null error marks a body that must be read.
  const std::vector<Case> cases = {
      {"values at the bound", zeros(MaxReplyValues - 1), nullptr},
      {"one value more", zeros(MaxReplyValues), "The answer holds more than 100000 values."},
      {"200,000 values", zeros(200'000), "The answer holds more than 100000 values."},
      {"levels at the bound", nested(MaxReplyDepth), nullptr},
      {"one level more", nested(MaxReplyDepth + 1), "The answer is nested deeper than 64 levels."},
  };
  for (const Case& c : cases) {
    if (c.error == nullptr) {
      EXPECT_NO_THROW(ParseJsonReply(c.body, NoCheck)) << c.name;
      continue;
    }
    try {
      ParseJsonReply(c.body, NoCheck);
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace Vorkel::Common::Client::Api
