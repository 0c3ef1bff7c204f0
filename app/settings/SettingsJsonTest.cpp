/*
 * Pins down the JSON text of Settings and PersistentState from both sides. The write tests compare
 * whole strings, so a change of member order, spacing or number format shows up. The round-trip
 * test writes hard values and reads them back. The two read suites are driven by tables: a row
 * gives a text and either the object it must produce or nothing, and one test body per suite turns
 * that into an equality check or an expected SettingsFileError. A new reading rule therefore needs
 * a new row, not a new test.
 */
#include "app/settings/SettingsJson.h"

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/settings/AppTestFiles.h"
#include "app/settings/SettingsFileError.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

// Sets every member to something other than its default and gives each text its own value, so a
// member that is dropped or swapped with another breaks the comparison.
Settings FullSettings() {
  Settings settings;
  settings.SetTunnelServerDomain("example.org");
  settings.SetTunnelServerUri("https://relay.example.org/");
  settings.SetApiKey("key");
  settings.SetDataPath("/home/ann/Data");
  settings.SetBackupFolders("/mnt/a;/mnt/b");
  settings.SetSelectedBackupFolders("/mnt/b");
  settings.SetIsConfirmed(true);
  return settings;
}

// The adjacent raw literals join into one string, so the match is exact over the whole object.
TEST(SettingsJsonTest, WritesEverySettingCompactInDeclarationOrderWithNullForAbsentTexts) {
  EXPECT_EQ(SettingsJson::Write(Settings{}),
            R"({"TunnelServerDomain":null,"TunnelServerUri":null,"ApiKey":null,"DataPath":null,)"
            R"("BackupFolders":null,"SelectedBackupFolders":null,"IsConfirmed":false})");
  EXPECT_EQ(SettingsJson::Write(FullSettings()),
            R"({"TunnelServerDomain":"example.org","TunnelServerUri":"https://relay.example.org/",)"
            R"("ApiKey":"key","DataPath":"/home/ann/Data","BackupFolders":"/mnt/a;/mnt/b",)"
            R"("SelectedBackupFolders":"/mnt/b","IsConfirmed":true})");
}

TEST(SettingsJsonTest, WritesThePersistedStateCompactInDeclarationOrder) {
  EXPECT_EQ(SettingsJson::Write(PersistentState{}),
            R"({"ListWidth":50.0,"SortOrder":0,"SearchKeywords":null})");

  // The three values differ from the defaults 50.0, 0 and null. 37.25 is an exact binary fraction
  // (37 + 1/4), so the expected digits do not depend on rounding.
  PersistentState state;
  state.SetListWidth(37.25);
  state.SetSortOrder(4);
  state.SetSearchKeywords("");
  EXPECT_EQ(SettingsJson::Write(state), R"({"ListWidth":37.25,"SortOrder":4,"SearchKeywords":""})");
}

TEST(SettingsJsonTest, TextsNeedingEscapesSurviveARoundTrip) {
  Settings settings = FullSettings();
  // Mixes a backslash, quotes, a two-byte letter and control characters, which JSON must escape.
  // The slash after \x01 also ends the hex escape: directly before "Data", the compiler would take
  // D and a as further hex digits.
  settings.SetDataPath("C:\\Users\\\"Zoë\"\n\t\x01/Data");
  EXPECT_EQ(SettingsJson::ReadSettings(SettingsJson::Write(settings)), settings);

  PersistentState state;
  // Seventeen significant digits: a writer that kept only six would give back 12.3457, and the
  // states would differ.
  state.SetListWidth(12.345678901234567);
  state.SetSortOrder(3);
  state.SetSearchKeywords("^(a|b)\\d+ «ü»");
  EXPECT_EQ(SettingsJson::ReadPersistentState(SettingsJson::Write(state)), state);
}

// A width that JSON cannot hold would make the next start fail on its own state file.
TEST(SettingsJsonTest, AWidthThatIsNotFiniteIsNotWritten) {
  // The setter takes both values; the refusal is expected from Write. NaN needs its own pass
  // because it is unequal to everything, itself included, so a check against infinity alone would
  // let it through.
  for (const double width : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    PersistentState state;
    state.SetListWidth(width);
    EXPECT_THROW(SettingsJson::Write(state), SettingsFileError) << width;
  }
}

Settings WithDataPath(std::optional<std::string> dataPath) {
  Settings settings;
  settings.SetDataPath(std::move(dataPath));
  return settings;
}

// One row of the settings table. The rule serves as failure message, printed value and source of
// the test name.
struct SettingsReadCase {
  const char* rule;
  std::string text;
  std::optional<Settings> expected;  // none: the read fails

  // GoogleTest finds this friend through the argument's type and prints the rule; without it, a
  // failing case would be shown as the raw bytes of the struct.
  friend void PrintTo(const SettingsReadCase& c, std::ostream* out) { *out << c.rule; }
};

class SettingsReadTest : public testing::TestWithParam<SettingsReadCase> {};

// The presence of an expected object picks the branch, so a row meant to fail must use nullopt;
// Settings{} would instead demand a successful read that yields defaults.
TEST_P(SettingsReadTest, FollowsTheReadingRules) {
  const SettingsReadCase& c = GetParam();
  if (c.expected) {
    EXPECT_EQ(SettingsJson::ReadSettings(c.text), *c.expected) << c.rule;
  } else {
    EXPECT_THROW(SettingsJson::ReadSettings(c.text), SettingsFileError) << c.rule;
  }
}

const SettingsReadCase SettingsReadCases[] = {
    {"every member as written", SettingsJson::Write(FullSettings()), FullSettings()},
    {"members in any order", R"({"IsConfirmed":true,"DataPath":"/d"})",
     [] {
       // The lambda is called on the spot, which lets a row hold an object that takes several
       // setter calls.
       Settings s = WithDataPath("/d");
       s.SetIsConfirmed(true);
       return s;
     }()},
    {"a missing member keeps the new object's value", R"({"ApiKey":"k"})",
     [] {
       Settings s;
       s.SetApiKey("k");
       return s;
     }()},
    {"null is an absent text", R"({"DataPath":null})", WithDataPath(std::nullopt)},
    {"the empty text stays empty", R"({"DataPath":""})", WithDataPath("")},
    {"names differing in letter case are other names", R"({"datapath":"/d","DATAPATH":"/e"})", Settings{}},
    {"unknown members of any type are ignored", R"({"Extra":[1,{"a":null}],"DataPath":"/d","Other":3.5})",
     WithDataPath("/d")},
    {"standard escapes", R"({"DataPath":"\/d\u00e9\ud83d\ude00\n"})",
     WithDataPath("/d\xC3\xA9\xF0\x9F\x98\x80\n")},
    {"a byte-order mark and white space around the object", "\xEF\xBB\xBF \n{\"DataPath\":\"/d\"}\n ",
     WithDataPath("/d")},
    {"an empty object", "{}", Settings{}},
    {"a number for a text", R"({"DataPath":1})", std::nullopt},
    {"a flag for a text", R"({"ApiKey":false})", std::nullopt},
    {"an object for a text", R"({"ApiKey":{}})", std::nullopt},
    {"a text for the flag", R"({"IsConfirmed":"true"})", std::nullopt},
    {"a number for the flag", R"({"IsConfirmed":1})", std::nullopt},
    {"null for the flag", R"({"IsConfirmed":null})", std::nullopt},
    {"a document that is not an object", R"(["DataPath"])", std::nullopt},
    {"a bare null", "null", std::nullopt},
    {"an empty file", "", std::nullopt},
    {"text that is not JSON", "DataPath=/d", std::nullopt},
    {"a comment", "{\"DataPath\":\"/d\"} // note", std::nullopt},
    {"a trailing comma", R"({"DataPath":"/d",})", std::nullopt},
    {"a second document", R"({}{})", std::nullopt},
    {"a cut-off document", R"({"DataPath":"/d")", std::nullopt},
    {"bytes that are not UTF-8", "{\"DataPath\":\"\xFF\"}", std::nullopt},
};

// GoogleTest requires distinct names within a suite, and the names are made from the rules, so two
// rows must not share a rule.
INSTANTIATE_TEST_SUITE_P(Rules, SettingsReadTest, testing::ValuesIn(SettingsReadCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

// Takes all three members, so a row has to spell out the defaults it expects for missing ones:
// 50.0, 0 and nullopt.
PersistentState State(double listWidth, int sortOrder, std::optional<std::string> keywords) {
  PersistentState state;
  state.SetListWidth(listWidth);
  state.SetSortOrder(sortOrder);
  state.SetSearchKeywords(std::move(keywords));
  return state;
}

// The same shape as SettingsReadCase, with its own type because the expected object differs.
struct StateReadCase {
  const char* rule;
  std::string text;
  std::optional<PersistentState> expected;  // none: the read fails

  friend void PrintTo(const StateReadCase& c, std::ostream* out) { *out << c.rule; }
};

class StateReadTest : public testing::TestWithParam<StateReadCase> {};

TEST_P(StateReadTest, FollowsTheReadingRules) {
  const StateReadCase& c = GetParam();
  if (c.expected) {
    EXPECT_EQ(SettingsJson::ReadPersistentState(c.text), *c.expected) << c.rule;
  } else {
    EXPECT_THROW(SettingsJson::ReadPersistentState(c.text), SettingsFileError) << c.rule;
  }
}

// Sort orders 0 to 5 are accepted, with -1 and 6 as the nearest refusals. 2147483647 fits in 32
// bits but is still out of that range; 2147483648 is one past 32 bits and would turn negative if
// it were narrowed before the check. The written form counts too: 1.0 is refused as a sort order
// although it equals 1, while a width may be written as 33. 1e400 lies beyond the largest double,
// about 1.8e308, and must fail rather than become infinity.
const StateReadCase StateReadCases[] = {
    {"every member", R"({"ListWidth":33.5,"SortOrder":3,"SearchKeywords":"bank"})", State(33.5, 3, "bank")},
    {"a missing width keeps 50", R"({"SortOrder":3})", State(50.0, 3, std::nullopt)},
    {"a whole-number width", R"({"ListWidth":33})", State(33.0, 0, std::nullopt)},
    {"a width in exponent form", R"({"ListWidth":2.5e1})", State(25.0, 0, std::nullopt)},
    {"null keywords are absent", R"({"SearchKeywords":null})", State(50.0, 0, std::nullopt)},
    {"empty keywords stay empty", R"({"SearchKeywords":""})", State(50.0, 0, "")},
    {"the first sort order", R"({"SortOrder":0})", State(50.0, 0, std::nullopt)},
    {"the last sort order", R"({"SortOrder":5})", State(50.0, 5, std::nullopt)},
    {"a sort order past the last", R"({"SortOrder":6})", std::nullopt},
    {"a negative sort order", R"({"SortOrder":-1})", std::nullopt},
    {"the largest 32-bit sort order", R"({"SortOrder":2147483647})", std::nullopt},
    {"the smallest 32-bit sort order", R"({"SortOrder":-2147483648})", std::nullopt},
    {"names differing in letter case are other names", R"({"sortOrder":3,"listwidth":1})", PersistentState{}},
    {"unknown members are ignored", R"({"Theme":"dark","SortOrder":1})", State(50.0, 1, std::nullopt)},
    {"a sort order above the 32-bit range", R"({"SortOrder":2147483648})", std::nullopt},
    {"a sort order below the 32-bit range", R"({"SortOrder":-2147483649})", std::nullopt},
    {"a sort order beyond 64 bits", R"({"SortOrder":99999999999999999999})", std::nullopt},
    {"a fractional sort order", R"({"SortOrder":1.5})", std::nullopt},
    {"a sort order written with a fraction", R"({"SortOrder":1.0})", std::nullopt},
    {"a sort order as text", R"({"SortOrder":"1"})", std::nullopt},
    {"null for the sort order", R"({"SortOrder":null})", std::nullopt},
    {"a width as text", R"({"ListWidth":"50"})", std::nullopt},
    {"null for the width", R"({"ListWidth":null})", std::nullopt},
    {"a width too large for a double", R"({"ListWidth":1e400})", std::nullopt},
    {"a number for the keywords", R"({"SearchKeywords":5})", std::nullopt},
    {"a document that is not an object", "[50,0,null]", std::nullopt},
    {"text that is not JSON", "ListWidth: 50", std::nullopt},
};

// Reusing the prefix Rules is fine because the suite name differs; the rules must be distinct
// within this table only.
INSTANTIATE_TEST_SUITE_P(Rules, StateReadTest, testing::ValuesIn(StateReadCases),
                         [](const auto& info) { return Testing::CaseName(info.param.rule); });

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
