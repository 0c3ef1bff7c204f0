/*
 * Checks the time, user name, address and folder path helpers of SharedUtils, several of them
 * through tables of cases run in a loop. Utc and Local build an instant and a zoneless date-time
 * from the same calendar parts, so that an expected value can stand beside its input. Tests that
 * depend on the zone install their own for the length of a scope. Those that depend on the global
 * locale set it first, because it is process-wide state that an earlier test may have changed.
 */
#include "common/crypto/SharedUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <locale>

#include "testing/ScopedTimeZone.h"

namespace Vorkel::Common::Utils {
namespace {

using namespace std::chrono;

// The sum counts microseconds and converts implicitly to the clock's own time_point, which works
// only while that clock ticks at least as finely.
system_clock::time_point Utc(year_month_day date, hours h, minutes m, seconds s, microseconds fraction = {}) {
  return sys_days{date} + h + m + s + fraction;
}

// Built on local_days, so no zone conversion takes place: 12:34 stays 12:34 whatever zone the
// process runs in.
DateTime Local(year_month_day date, hours h, minutes m, seconds s = {}) {
  return local_days{date} + h + m + s;
}

using Tavri::Testing::ScopedTimeZone;

local_days LocalToday() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and leaves as
  // 2024 and 3.
  return local_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
}

TEST(SharedUtilsTest, TruncatesToTheStartOfTheMinute) {
  struct Case {
    system_clock::time_point utcNow;
    DateTime expected;
  };
  const Case cases[] = {
      {Utc(2024y / 3 / 4, 12h, 34min, 59s, 999999us), Local(2024y / 3 / 4, 12h, 34min)},
      {Utc(2024y / 3 / 4, 12h, 34min, 0s), Local(2024y / 3 / 4, 12h, 34min)},
      {Utc(2023y / 12 / 31, 23h, 59min, 59s, 999999us), Local(2023y / 12 / 31, 23h, 59min)},
      // Before 1970 the count since the epoch is negative: truncating it toward zero would round up.
      {Utc(1969y / 12 / 31, 23h, 59min, 30s, 500000us), Local(1969y / 12 / 31, 23h, 59min)},
  };
  for (const auto& c : cases) {
    const DateTime truncated = SharedUtils::GetDateTimeNowTruncatedToMinutes(c.utcNow);
    EXPECT_EQ(truncated, c.expected);

    const auto timestamp = SharedUtils::GetTimestampNowTruncatedToMinutes(c.utcNow);
    // Both sides count from 1970-01-01 00:00, so the counts compare directly. In the 1969 case
    // 23:59:30.5 lies 29.5 seconds before that point, and the minute that holds it starts at -60.
    EXPECT_EQ(timestamp.seconds(), duration_cast<seconds>(c.expected.time_since_epoch()).count());
    EXPECT_EQ(timestamp.seconds() % 60, 0);
    EXPECT_EQ(timestamp.nanos(), 0);
  }
}

TEST(SharedUtilsTest, CurrentTimesAreUtcWhateverTheLocalZone) {
  // A POSIX offset has its sign reversed: -5:30 is a zone 5 hours 30 minutes ahead of UTC. A
  // helper that returned local time would overshoot the upper bound by that much.
  const ScopedTimeZone zone("XST-5:30");
  // Floored so that a helper called within the same microsecond, with the finer digits dropped
  // from its result, does not seem to have run before this reading.
  const auto before = floor<microseconds>(system_clock::now().time_since_epoch());
  const DateTime now = SharedUtils::GetUtcNowUnkinded();
  const DateTime truncated = SharedUtils::GetDateTimeNowTruncatedToMinutes();
  const auto timestamp = SharedUtils::GetTimestampNowTruncatedToMinutes();
  const auto after = floor<microseconds>(system_clock::now().time_since_epoch());

  EXPECT_GE(now.time_since_epoch(), before);
  EXPECT_LE(now.time_since_epoch(), after);
  EXPECT_EQ(truncated, floor<minutes>(truncated));
  // The truncated value may lie almost a minute before the call, so its lower bound is floored as
  // well. With before at 12:34:59 and the call at 12:35:00, the result 12:35 still lies between
  // 12:34 and after.
  EXPECT_GE(truncated.time_since_epoch(), floor<minutes>(before));
  EXPECT_LE(truncated.time_since_epoch(), after);
  EXPECT_EQ(timestamp.seconds() % 60, 0);
  EXPECT_EQ(timestamp.nanos(), 0);
  EXPECT_GE(timestamp.seconds(), floor<minutes>(before).count() * 60);
  EXPECT_LE(timestamp.seconds(), duration_cast<seconds>(after).count());
}

TEST(SharedUtilsTest, ParseFullUserNameNeedsExactlyOneAtSign) {
  struct Case {
    std::optional<std::string_view> text;
    bool ok;
    std::optional<std::string> userName;
    std::optional<std::string> domain;
  };
  // An empty part on either side of the sign is a success and gives an empty string; nullopt
  // stands only in the rows that fail.
  const Case cases[] = {
      {"alice@example.com", true, "alice", "example.com"},
      {"alice@", true, "alice", ""},
      {"@example.com", true, "", "example.com"},
      {"@", true, "", ""},
      {"alice@example@com", false, std::nullopt, std::nullopt},
      {"alice", false, std::nullopt, std::nullopt},
      {"", false, std::nullopt, std::nullopt},
      {std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Filled beforehand, so that the failing rows prove the outputs are cleared and not just left
    // alone.
    std::optional<std::string> userName = "stale";
    std::optional<std::string> domain = "stale";
    EXPECT_EQ(SharedUtils::ParseFullUserName(c.text, userName, domain), c.ok) << c.text.value_or("(none)");
    EXPECT_EQ(userName, c.userName) << c.text.value_or("(none)");
    EXPECT_EQ(domain, c.domain) << c.text.value_or("(none)");
  }
}

TEST(SharedUtilsTest, CreateDateStringShowsTimeTodayWeekdayThisWeekAndDateBefore) {
  std::locale::global(std::locale::classic());
  // 2024-03-03 is a Sunday.
  const DateTime sunday = Local(2024y / 3 / 3, 12h, 0min);
  const DateTime monday = Local(2024y / 3 / 4, 10h, 0min);
  const DateTime saturday = Local(2024y / 3 / 9, 20h, 0min);
  struct Case {
    const char* name;
    std::optional<DateTime> value;
    DateTime now;
    std::string expected;
  };
  // The week begins on Sunday. Seen from Monday 4 March, Sunday 3 March shows its weekday; seen
  // from that Sunday, the Saturday before belongs to last week and shows its date. Values later
  // than now show the bare time, even one in the next year.
  const Case cases[] = {
      {"none", std::nullopt, monday, ""},
      {"lower bound", SharedUtils::kCreateDateLowerBound, monday, ""},
      {"just after the lower bound", SharedUtils::kCreateDateLowerBound + 1us, monday, "01/01/01"},
      {"earlier today", Local(2024y / 3 / 4, 8h, 15min), monday, "08:15"},
      {"later today", Local(2024y / 3 / 4, 23h, 59min, 59s), monday, "23:59"},
      {"in the future", Local(2025y / 1 / 1, 9h, 5min), monday, "09:05"},
      {"yesterday, the Sunday of this week", Local(2024y / 3 / 3, 18h, 30min), monday, "Sun 18:30"},
      {"the Sunday that begins this week", Local(2024y / 3 / 3, 0h, 0min), saturday, "Sun 00:00"},
      {"yesterday, the Saturday of last week", Local(2024y / 3 / 2, 18h, 30min), sunday, "03/02/24"},
      {"a week ago", Local(2024y / 2 / 26, 9h, 0min), monday, "02/26/24"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SharedUtils::GetCreateDateString(c.value, c.now), c.expected) << c.name;
  }
}

// At any moment the local date differs from the UTC date in at least one of these two zones, so "today" taken
// in UTC instead of local time fails one of the checks whenever the test runs.
TEST(SharedUtilsTest, CreateDateStringJudgesTodayByTheLocalDate) {
  std::locale::global(std::locale::classic());
  // The first zone is 14 hours ahead of UTC and the second 12 hours behind. At 11:00 UTC it is
  // already 01:00 of the next day in the first, and still 23:00 of the day before in the second.
  for (const char* posixZone : {"XST-14", "YST+12"}) {
    const ScopedTimeZone zone(posixZone);
    const local_days today = LocalToday();
    EXPECT_EQ(SharedUtils::GetCreateDateString(DateTime{today} + 12h), "12:00") << posixZone;
    // Yesterday shows a weekday or, when today is a Sunday, a date. The form depends on the day of
    // the run, so only the difference from the bare time is checked.
    EXPECT_NE(SharedUtils::GetCreateDateString(DateTime{today - days{1}} + 12h), "12:00") << posixZone;
  }
}

TEST(SharedUtilsTest, IsIpAddressV4AcceptsOnlyFourDecimalOctets) {
  struct Case {
    std::string_view text;
    bool expected;
  };
  // A lone 0 is an octet, but a leading zero, as in 01 or 00, is refused. The last two rows end in
  // bytes outside ASCII, which must not pass as digits.
  const Case cases[] = {
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"192.168.1.10", true},
      {"10.0.0.1", true},
      {"", false},
      {"...", false},
      {"256.1.1.1", false},
      {"1.2.3.999", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.4.", false},
      {".1.2.3", false},
      {"1..3.4", false},
      {" 1.2.3.4", false},
      {"1.2.3.4 ", false},
      {"+1.2.3.4", false},
      {"1.2.3.-4", false},
      {"0x1.2.3.4", false},
      {"01.2.3.4", false},
      {"1.2.3.00", false},
      {"1234.1.1.1", false},
      {"1.2.3.4/24", false},
      {"a.b.c.d", false},
      {"1.2.3.\xd9\xa4", false},
      {"1.2.3.\xef\xbc\x94", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SharedUtils::IsIpAddressV4(c.text), c.expected) << "'" << c.text << "'";
}

TEST(SharedUtilsTest, InvariantFolderPathStripsTheBaseOnlyAtAFolderBoundary) {
  std::locale::global(std::locale::classic());
  struct Case {
    std::string_view folder;
    std::string_view base;
    std::string expected;
  };
  // The base goes only where it ends at a separator: /data leaves /vault of /data/vault, but
  // /data2 stays whole. Only one trailing slash is dropped, so /data/x// gives /x/. An empty or
  // blank base takes nothing away.
  const Case cases[] = {
      {"/data/vault", "/data", "/vault"},
      {"/data/vault/", "/data", "/vault"},
      {"/data/vault", "/data/", "/vault"},
      {"/data", "/data", ""},
      {"/data/", "/data", ""},
      {"/DATA/Vault", "/data", "/vault"},
      {"/data/vault", "/Data", "/vault"},
      {"C:\\Data\\Vault\\", "c:\\data", "/vault"},
      {"  /data/x \t", " /data ", "/x"},
      {"/data/x//", "/data", "/x/"},
      {"data2/x", "data", "data2/x"},
      {"/data2", "/data", "/data2"},
      {"/elsewhere/x", "/data", "/elsewhere/x"},
      {"/Data/X", "", "/data/x"},
      {"/Data/X", "   ", "/data/x"},
      {"/x", "/", "/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SharedUtils::GetInvariantFolderPath(c.folder, c.base), c.expected)
        << "'" << c.folder << "' under '" << c.base << "'";
  }
}

TEST(SharedUtilsTest, InvariantFolderPathLowerCasesByTheCurrentLocale) {
  // Constructing a locale by name throws std::runtime_error where the system does not provide it,
  // so this test needs C.UTF-8 to be installed.
  std::locale::global(std::locale("C.UTF-8"));
  // The capital letter takes two bytes, C3 84 turning into C3 A4, so the case change has to work
  // on decoded characters and not on single bytes.
  EXPECT_EQ(SharedUtils::GetInvariantFolderPath("/Daten/\xc3\x84pfel", "/DATEN"), "/\xc3\xa4pfel");
  // EXPECT_EQ does not end the test when it fails, so the classic locale is restored for later
  // tests in that case too.
  std::locale::global(std::locale::classic());
}

}  // namespace
}  // namespace Vorkel::Common::Utils
