#include "vault/ResourceInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vault/ResourceItem.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

std::vector<std::pair<std::string, std::string>> Items(const Tavri::Proto::AssociatedData2& associatedData) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : associatedData.associated_data_items())
    items.emplace_back(item.key(), item.value());
  return items;
}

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
  info.SetPassword("lost");
  EXPECT_FALSE(info.Secret().has_value());

  info.SecretWrapper().CreatePayload();
  info.SetPassword("pw");
  info.SetSecretNotes("sn");
  EXPECT_EQ(info.Password(), "pw");
  EXPECT_EQ(info.SecretNotes(), "sn");
  EXPECT_EQ(info.Secret()->password(), "pw");
}

TEST(ResourceInfoTest, RecordProperties) {
  ResourceInfo info;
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
    EXPECT_NE(a.Revision(), b.Revision()) << what;
  }
  ResourceItem entry;
  const uint64_t edits = ResourceInfo::EditCount();
  entry.SetResourceInfo(std::make_shared<ResourceInfo>());
  EXPECT_GT(ResourceInfo::EditCount(), edits);
}

TEST(ResourceInfoTest, IdFromFileName) {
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
  info.SetId("xyz");
  EXPECT_EQ(info.TavriFile(), file);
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
  created.set_seconds(86400 * 365);
  info.SetCreated(created);
  EXPECT_NE(info.CreatedString(), "");
}

TEST(ResourceInfoTest, PreparedItemHasAnEmptyOpenSecret) {
  ResourceItem entry;
  const auto info = entry.PrepareObjects();
  ASSERT_TRUE(info);
  EXPECT_EQ(entry.ResourceInfo(), info);
  ASSERT_TRUE(info->Secret().has_value());
  EXPECT_EQ(info->Password(), "");
  EXPECT_FALSE(entry.SearchedItem());
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
