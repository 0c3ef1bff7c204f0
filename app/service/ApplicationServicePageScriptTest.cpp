/*
 * Checks the service's page calls against a scripted page: each test sets the answer the page
 * should give, awaits the service's coroutine, and then looks at the recorded calls, the returned
 * value or the log. The pure text helpers for cookies are called directly, without a page. The
 * remaining tests cover the limit on window size updates and the building of attachments from
 * picked files.
 */
#include <QDateTime>
#include <QLocale>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/service/ApplicationService.h"
#include "app/service/WindowTestFixture.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;

class PageScriptTest : public Testing::WindowFixture {};

TEST_F(PageScriptTest, CookieTextsWithoutAPositiveLifetimeAreTheSameAndOthersExpireInUtc) {
  const std::string none = ApplicationService::CookieText("theme", "dark", std::nullopt);
  EXPECT_EQ(none, "theme=dark; expires=; path=/");
  EXPECT_EQ(ApplicationService::CookieText("theme", "dark", 0), none);
  EXPECT_EQ(ApplicationService::CookieText("theme", "dark", -1), none);
  // What remains besides name and value is "=" with 1 character, "; expires=" with 10 and ";
  // path=/" with 8, together 19, so the expiry is really empty.
  EXPECT_EQ(none.size() - std::string("themedark").size(), 19U);

  const std::string oneDay = ApplicationService::CookieText("theme", "dark", 1);
  const QDateTime expected = QDateTime::currentDateTime().addDays(1).toUTC();
  const QDateTime written = QLocale::c().toDateTime(QString::fromStdString(ApplicationService::DateToUTC(1)),
                                                    QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  // The parsed text carries no time zone and counts as local, so the expected UTC date and time
  // are rebuilt the same way before the two are compared. Two seconds are allowed because the
  // clock is read separately for each.
  EXPECT_LE(std::abs(written.secsTo(QDateTime(expected.date(), expected.time()))), 2);
  EXPECT_THAT(oneDay, testing::EndsWith(" GMT; path=/"));
}

struct CookieCase {
  // Becomes the test's name, so it must be unique and made of letters, digits or underscores.
  std::string name;
  std::string text;
  std::string wanted;
  std::optional<std::string> expected;
};

class FindCookieTest : public testing::TestWithParam<CookieCase> {};

TEST_P(FindCookieTest, FindsTheFirstPieceWhoseKeyMatchesIgnoringCase) {
  EXPECT_EQ(ApplicationService::FindCookie(GetParam().text, GetParam().wanted), GetParam().expected);
}

// The fourth case splits into "=x", " a", " " and "a=found". The first has no key, the next two
// have no equals sign, and the last matches "A" regardless of case. In the fifth the blanks around
// the key are dropped while those around the value stay.
INSTANTIATE_TEST_SUITE_P(
    Pieces, FindCookieTest,
    testing::Values(CookieCase{"ValueKeepsFurtherEquals", "a=1; B=2=3", "b", "2=3"},
                    CookieCase{"MissingName", "a=1; B=2=3", "c", std::nullopt},
                    CookieCase{"Empty", "", "a", std::nullopt},
                    CookieCase{"SkipsLeadingEqualsAndBarePieces", "=x; a; ;a=found", "A", "found"},
                    CookieCase{"ValueIsNotTrimmed", "  key = spaced ", "key", " spaced "}),
    [](const auto& info) { return info.param.name; });

TEST_F(PageScriptTest, GetCookieReadsThePagesCookieTextOrGivesTheDefault) {
  script_.answer = [](const std::string&, const json&) { return json("a=1; Theme=dark"); };
  EXPECT_EQ(Testing::Await(Service().GetCookie("theme", "light")), "dark");
  // An empty cookie text takes the early way out in GetCookie, before any search.
  script_.answer = [](const std::string&, const json&) { return json(""); };
  EXPECT_EQ(Testing::Await(Service().GetCookie("theme", "light")), "light");
}

TEST_F(PageScriptTest, ACookieReachesThePageAsAnArgumentNotAsScript) {
  // The name and value hold a quote, a backslash and the end of a script call. Pasted into script
  // text they would break out of it; as an argument they must arrive unchanged.
  Testing::Await(Service().SetCookie("na\"me", "va\\lue'); alert(1); ('", 2));
  ASSERT_EQ(script_.calls.size(), 1U);
  EXPECT_EQ(script_.calls[0].first, "setCookie");
  EXPECT_THAT(script_.calls[0].second[0].get<std::string>(),
              testing::StartsWith("na\"me=va\\lue'); alert(1); ('; expires="));
}

TEST_F(PageScriptTest, TheClipboardFallsBackAndReportsWhetherTheTextWasCopied) {
  struct Case {
    bool firstWorks;
    json fallback;  // null: the fallback fails too
    bool expected;
  };
  // The fallback value of the first case is never asked for, since the first way works. The third
  // case is a fallback that answers false, the fourth one that throws.
  for (const Case& c : {Case{true, true, true}, Case{false, true, true}, Case{false, false, false},
                        Case{false, json(), false}}) {
    script_.calls.clear();
    log_.clear();
    // The case is captured by value because script_ keeps the function beyond this turn of the
    // loop.
    script_.answer = [c](const std::string& function, const json&) -> json {
      if (function == "clipboardWrite" && !c.firstWorks) {
        throw PageScriptError("clipboard blocked");
      }
      if (function == "clipboardWriteFallback" && c.fallback.is_null()) {
        throw PageScriptError("no fallback");
      }
      return function == "clipboardWrite" ? json() : c.fallback;
    };
    EXPECT_EQ(Testing::Await(Service().CopyToClipboardAsync(std::nullopt)), c.expected);
    EXPECT_EQ(script_.calls[0].second, json::array({""})) << "a missing text copies the empty text";
    EXPECT_EQ(script_.calls.size(), c.firstWorks ? 1U : 2U);
    // Each exception logs one line. A fallback that answers false throws nothing, so only the
    // first failure is logged.
    EXPECT_EQ(log_.size(), c.firstWorks ? 0U : (c.fallback.is_null() ? 2U : 1U));
  }
}

TEST_F(PageScriptTest, WindowSizeChangesAreTakenAtMostEveryHundredMilliseconds) {
  Service().UpdateWindowSize();
  const QDateTime first = Service().LastWindowSizeUpdate;
  EXPECT_GT(first.toMSecsSinceEpoch(), 0);
  Service().UpdateWindowSize();
  EXPECT_EQ(Service().LastWindowSizeUpdate, first);
  // Moving the last update back by 100 ms stands in for waiting, and hits the exact limit at which
  // a change is taken again.
  Service().LastWindowSizeUpdate = QDateTime::currentDateTime().addMSecs(-100);
  const QDateTime old = Service().LastWindowSizeUpdate;
  Service().UpdateWindowSize();
  EXPECT_GT(Service().LastWindowSizeUpdate, old);
}

TEST_F(PageScriptTest, AnAttachmentIsReadUpToItsCap) {
  std::int64_t askedCap = 0;
  // The reader notes the cap it is given, which shows that the service passes its own limit on.
  PickedFile file{"notes.txt", 5, [&askedCap](std::int64_t cap) {
                    askedCap = cap;
                    return std::string("hello");
                  }};
  const auto attachment = Testing::Await(Service().GetAttachmentAsync(file));
  EXPECT_EQ(attachment.header().file_name(), "notes.txt");
  EXPECT_EQ(attachment.header().file_size(), 5);
  EXPECT_EQ(attachment.body().content(), "hello");
  EXPECT_EQ(askedCap, ApplicationService::MaxAttachmentSize);
  // The same file has a working reader, yet the body stays empty because this way does not read.
  EXPECT_EQ(Service().GetAttachmentWithEmptyBody(file).body().content(), "");
  // The missing name is reported by an error type that can be caught as std::invalid_argument.
  // Neither file here has a reader, so the checks must come before any reading.
  EXPECT_THROW(Service().GetAttachmentWithEmptyBody(PickedFile{std::nullopt, 1, {}}), std::invalid_argument);
  EXPECT_THROW(Service().GetAttachmentWithEmptyBody(PickedFile{"big", 3'000'000'000, {}}),
               std::overflow_error);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
