/*
 * Exercises a vault item and the list entry that holds one. Most tests run a table of cases
 * through one loop and add the case's name or inputs to a failure's message. Two orders of calls
 * matter: a secret's fields take values only after CreatePayload has run on the item's wrapper,
 * and an item's path in a folder depends on the id it had when the folder was given. The entry's
 * creation texts are judged against a fixed local time, so they do not hang on the day of the run.
 */
#include "vault/ResourceInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <locale>
#include <memory>
#include <optional>
#include <string>

#include "testing/ScopedTimeZone.h"
#include "vault/ResourceItem.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

// Keeps the message's own order, so a comparison with expected pairs also checks the order: name,
// user name, file path.
std::vector<std::pair<std::string, std::string>> Items(const Tavri::Proto::AssociatedData2& associatedData) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : associatedData.associated_data_items())
    items.emplace_back(item.key(), item.value());
  return items;
}

// A value of nothing but white space, Unicode white space included, adds no pair, while one with
// text in it is stored with its outer spaces, as " Bank " shows.
TEST(ResourceInfoTest, SecretAssociatedDataHoldsTheValuesThatAreNotBlank) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const std::string name(VaultNames::kResourceNameKey);
  const std::string user(VaultNames::kUsernameKey);
  const std::string path(VaultNames::kFilePathKey);
  struct Case {
    std::string resourceName, username, filePath;
    Pairs expected;
  };
  const std::vector<Case> cases{
      {"Bank", "ann", "/f", {{name, "Bank"}, {user, "ann"}, {path, "/f"}}},
      {"Bank", "", "", {{name, "Bank"}}},
      {"Bank", " \t", "\xE2\x80\x83", {{name, "Bank"}}},  // blank, and an em space
      {"", "", "", {}},
      {"", "ann", "", {{user, "ann"}}},
      {" Bank ", "ann ", "", {{name, " Bank "}, {user, "ann "}}},
  };
  for (const auto& c : cases) {
    ResourceInfo info;
    info.SetName(c.resourceName);
    info.SetUsername(c.username);
    info.SetFilePath(c.filePath);
    // Type and notes have text of their own, so either would show up as an extra pair if it were
    // taken in.
    info.SetType("ignored");
    info.SetNotes("ignored");
    const auto associatedData = info.SecretWrapper().GetAssociatedData2();
    EXPECT_EQ(associatedData.kek_name(), "");
    EXPECT_EQ(Items(associatedData), c.expected) << c.resourceName << "/" << c.username << "/" << c.filePath;
  }
}

TEST(ResourceInfoTest, SecretWrapperKeepsItsDataKeyAndBelongsToTheItem) {
  ResourceInfo info;
  const auto& wrapper = info.SecretWrapper();
  EXPECT_EQ(&wrapper.ResourceInfo(), &info);
  EXPECT_EQ(wrapper.AppName(), VaultNames::kAppName);
  EXPECT_FALSE(wrapper.GenerateNewDekOnModifiedPayload());
  EXPECT_FALSE(wrapper.GetImmutableTopLevelKey());
  EXPECT_EQ(wrapper.GetPayloadType(), VaultNames::kSecretPayloadType);
}

TEST(ResourceInfoTest, SecretPropertiesNeedAnOpenSecret) {
  ResourceInfo info;
  EXPECT_FALSE(info.Password().has_value());
  // With no payload yet, the value is dropped, neither kept for later nor a reason to make a
  // secret.
  info.SetPassword("lost");
  EXPECT_FALSE(info.Secret().has_value());

  info.SecretWrapper().CreatePayload();
  info.SetPassword("pw");
  info.SetSecretNotes("sn");
  EXPECT_EQ(info.Password(), "pw");
  EXPECT_EQ(info.SecretNotes(), "sn");
  // Reads the payload itself, to show that the setter wrote there and not to a copy beside it.
  EXPECT_EQ(info.Secret()->password(), "pw");
}

TEST(ResourceInfoTest, RecordProperties) {
  ResourceInfo info;
  // Each field gets a letter of its own, so that a setter or getter wired to the wrong field
  // fails.
  info.SetName("n");
  info.SetType("t");
  info.SetUsername("u");
  info.SetNotes("o");
  const auto& data = info.ResourceData();
  EXPECT_EQ(data.resource_name(), "n");
  EXPECT_EQ(data.resource_type(), "t");
  EXPECT_EQ(data.username(), "u");
  EXPECT_EQ(data.resource_notes(), "o");
}

// The item list keeps what it read of a record by the record's place in memory and its revision; an item
// that takes a freed item's place must not look like the record that the list read, so revisions differ
// between records, and every setter and every list entry given another item counts as a change.
TEST(ResourceInfoTest, EveryChangeIsANewRevisionUnlikeAnyOtherRecords) {
  ResourceInfo a;
  ResourceInfo b;
  // Two of the changes pass empty values: a setter counts a revision without comparing the old
  // value with the new.
  const std::vector<std::pair<std::string, std::function<void()>>> changes{
      {"name", [&] { a.SetName("n"); }},
      {"type", [&] { a.SetType("t"); }},
      {"user name", [&] { a.SetUsername("u"); }},
      {"notes", [&] { a.SetNotes("x"); }},
      {"file path", [&] { a.SetFilePath("/p"); }},
      {"created", [&] { a.SetCreated({}); }},
      {"envelope", [&] { a.SetSecretEnvelopeBytes("e"); }},
      {"resource id", [&] { a.SetResourceId("r"); }},
      {"whole record", [&] { a.SetResourceData({}); }},
  };
  for (const auto& [what, change] : changes) {
    const uint64_t revision = a.Revision();
    const uint64_t edits = ResourceInfo::EditCount();
    change();
    EXPECT_GT(a.Revision(), revision) << what;
    EXPECT_GT(ResourceInfo::EditCount(), edits) << what;
    // The same change to another record: the same number of changes, a different revision.
    b.SetName("n");
    // The shared count makes this hold: when a gets revision 11, b gets 12, and the next change
    // gives a 13. With a counter in each record, both would stand at 1 after the first pass.
    EXPECT_NE(a.Revision(), b.Revision()) << what;
  }
  ResourceItem entry;
  const uint64_t edits = ResourceInfo::EditCount();
  entry.SetResourceInfo(std::make_shared<ResourceInfo>());
  // The record itself has not changed, but a list that checks only this count must learn that the
  // entry now holds another item.
  EXPECT_GT(ResourceInfo::EditCount(), edits);
}

TEST(ResourceInfoTest, IdFromFileName) {
  // Just one extension is taken off the end, so a.tavr.tavr keeps one in its id. A file named by
  // the extension alone gives an empty id.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"0f8fad5b-d9cb-469f-a165-70867728950e.tavr", "0f8fad5b-d9cb-469f-a165-70867728950e"},
      {"plain-name", "plain-name"},
      {".tavr", ""},
      {"a.tavr.tavr", "a.tavr"},
  };
  for (const auto& [fileName, id] : cases) {
    ResourceInfo info;
    info.SetIdFromTavriFileName(fileName);
    EXPECT_EQ(info.Id(), id) << fileName;
    // This is not always the name put in: plain-name comes back as plain-name.tavr.
    EXPECT_EQ(info.TavriFileName(), id + ".tavr");
  }
}

// An item read from a folder names its file by the folder's shared prefix and its id; a later change of id
// keeps the file it was read from, as a full path does.
TEST(ResourceInfoTest, FileInAFolderIsThePrefixAndTheIdUntilTheIdChanges) {
  const auto folder = std::make_shared<const std::string>("/vault/data/");
  ResourceInfo info;
  EXPECT_FALSE(info.TavriFile().has_value());
  info.SetIdFromTavriFileName("abc" + std::string(VaultNames::kItemFileExtension));
  info.SetTavriFolder(folder);
  const std::string file = "/vault/data/abc" + std::string(VaultNames::kItemFileExtension);
  EXPECT_EQ(info.TavriFile(), file);
  // From here the prefix and the id no longer give the path: they would make xyz, while the item
  // was read from abc.
  info.SetId("xyz");
  EXPECT_EQ(info.TavriFile(), file);
  // Giving the folder again, even the same one, ties the path to the present id.
  info.SetTavriFolder(folder);
  EXPECT_EQ(info.TavriFile(), "/vault/data/xyz" + std::string(VaultNames::kItemFileExtension));
  info.SetTavriFile("/elsewhere/f");
  info.SetId("again");
  EXPECT_EQ(info.TavriFile(), "/elsewhere/f");
  info.SetTavriFile(std::nullopt);
  EXPECT_FALSE(info.TavriFile().has_value());
}

TEST(ResourceInfoTest, CreatedStringIsEmptyWithoutACreationTime) {
  ResourceInfo info;
  EXPECT_EQ(info.CreatedString(), "");
  google::protobuf::Timestamp created;
  // 365 days after the epoch, 1971-01-01 00:00 UTC. The text is only checked for not being empty,
  // because it depends on the time zone of the machine.
  created.set_seconds(86400 * 365);
  info.SetCreated(created);
  EXPECT_NE(info.CreatedString(), "");
}

TEST(ResourceInfoTest, FileNameIsTheIdWithTheItemFileExtension) {
  ResourceInfo info;
  info.SetId("abc");
  EXPECT_EQ(info.GetFileName(), "abc" + std::string(VaultNames::kItemFileExtension));
  info.SetIdFromTavriFileName("xyz" + std::string(VaultNames::kItemFileExtension));
  EXPECT_EQ(info.GetFileName(), "xyz" + std::string(VaultNames::kItemFileExtension));
}

TEST(ResourceItemTest, GetErrorPrefersAnErrorTextThatIsNotBlank) {
  struct Case {
    const char* name;
    std::optional<std::string> errorText;
    bool hasItem;
    std::string expected;
  };
  // Repeats the wording of kNoItemText in ResourceItem.cpp, which cannot be reached from here; the
  // two must change together.
  const std::string noItem = "This list entry holds no item.";
  const Case cases[] = {
      {"error text with an item", "unreadable", true, "unreadable"},
      {"error text without an item", "unreadable", false, "unreadable"},
      {"blank error text with an item", " \t\xE2\x80\x83", true, ""},
      {"blank error text without an item", " ", false, noItem},
      {"no error text with an item", std::nullopt, true, ""},
      {"no error text without an item", std::nullopt, false, noItem},
      {"empty error text without an item", "", false, noItem},
  };
  for (const auto& c : cases) {
    ResourceItem entry;
    entry.SetErrorText(c.errorText);
    if (c.hasItem) entry.SetResourceInfo(std::make_shared<ResourceInfo>());
    EXPECT_EQ(entry.GetError(), c.expected) << c.name;
  }
}

using Tavri::Testing::ScopedTimeZone;

// The creation time is shown as stored, in UTC, and judged against the local date that counts as today. The
// zone is 14 hours ahead of UTC, so a time converted to local time would show other hours and dates.
TEST(ResourceItemTest, CreatedStringShowsTimeTodayWeekdayThisWeekAndDateBefore) {
  using namespace std::chrono;
  std::locale::global(std::locale::classic());
  // POSIX zone strings count hours west of UTC as positive, so -14 means ahead. Converted to this
  // zone, 23:59 on 5 March would read 13:59 on 6 March.
  const ScopedTimeZone zone("XST-14");
  const auto utc = [](year_month_day day, hours hour, minutes minute) {
    google::protobuf::Timestamp created;
    created.set_seconds(duration_cast<seconds>((sys_days{day} + hour + minute).time_since_epoch()).count());
    return created;
  };
  const auto local = [](year_month_day day, hours hour) {
    return Vorkel::Common::Utils::DateTime{local_days{day}} + hour;
  };
  // 2024-03-03 is a Sunday, the first day of its week.
  const auto tuesday = local(2024y / 3 / 5, 10h);
  const auto sunday = local(2024y / 3 / 3, 12h);
  struct Case {
    const char* name;
    std::optional<google::protobuf::Timestamp> created;
    Vorkel::Common::Utils::DateTime now;
    std::string expected;
  };
  // The week around this Tuesday runs from 3 to 9 March, so the 2nd and the 10th get a plain date.
  // Seen from Sunday the 3rd, yesterday is already last week. The epoch has zero seconds but is
  // set, so it gets a text where the unset case gets none.
  const Case cases[] = {
      {"unset", std::nullopt, tuesday, ""},
      {"earlier today", utc(2024y / 3 / 5, 8h, 15min), tuesday, "08:15"},
      {"later today", utc(2024y / 3 / 5, 23h, 59min), tuesday, "23:59"},
      {"the Sunday that begins this week", utc(2024y / 3 / 3, 18h, 30min), tuesday, "Sun 18:30"},
      {"the Saturday before that Sunday", utc(2024y / 3 / 2, 22h, 0min), tuesday, "03/02/24"},
      {"tomorrow, later this week", utc(2024y / 3 / 6, 9h, 5min), tuesday, "Wed 09:05"},
      {"next week", utc(2024y / 3 / 10, 9h, 5min), tuesday, "03/10/24"},
      {"last year", utc(2023y / 3 / 5, 8h, 15min), tuesday, "03/05/23"},
      {"today, a Sunday", utc(2024y / 3 / 3, 0h, 0min), sunday, "00:00"},
      {"yesterday, the Saturday of last week", utc(2024y / 3 / 2, 23h, 59min), sunday, "03/02/24"},
      {"the epoch", utc(1970y / 1 / 1, 0h, 0min), tuesday, "01/01/70"},
  };
  for (const auto& c : cases) {
    ResourceItem entry;
    auto info = std::make_shared<ResourceInfo>();
    if (c.created) info->SetCreated(*c.created);
    entry.SetResourceInfo(info);
    EXPECT_EQ(entry.CreatedString(c.now), c.expected) << c.name;
  }
  EXPECT_EQ(ResourceItem().CreatedString(tuesday), "") << "an entry without an item";
}

TEST(ResourceInfoTest, PreparedItemHasAnEmptyOpenSecret) {
  ResourceItem entry;
  const auto info = entry.PrepareObjects();
  ASSERT_TRUE(info);
  EXPECT_EQ(entry.ResourceInfo(), info);
  ASSERT_TRUE(info->Secret().has_value());
  // An empty string here means an open secret with no password yet; a closed one gives no value at
  // all.
  EXPECT_EQ(info->Password(), "");
  EXPECT_FALSE(entry.SearchedItem());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
