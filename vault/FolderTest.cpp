/*
 * Checks a folder's paths, error state and key binding without any key operation or file access.
 * The folders are built from path strings alone, so the directories need not exist. Further tests
 * cover the associated-data records, the empty FolderKeyItem and the distinctness of the stored
 * names that label bound values.
 */
#include "vault/Folder.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "common/proto/ProtoBase.h"
#include "vault/FolderKeyItem.h"
#include "vault/ResourceInfo.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

// The given path is kept untouched, spaces included, while the invariant form is trimmed,
// lowercased, stripped of its trailing slash and cut at the root, which leaves "/data".
TEST(FolderTest, PathsAndKeyFileName) {
  Folder folder(" /Home/User/Tavri/Data/ ", "/home/user/tavri");
  EXPECT_EQ(folder.FolderPath(), " /Home/User/Tavri/Data/ ");
  EXPECT_EQ(folder.InvariantFolderPath(), "/data");

  Folder plain("/vault/main", "");
  EXPECT_EQ(plain.GetFolderKeyFileName(), "/vault/main/folder.tavrikey");
  EXPECT_FALSE(plain.IsError());
  // An empty message counts as no error, so setting one is not enough to mark the folder as
  // failed.
  plain.SetErrorMessage("");
  EXPECT_FALSE(plain.IsError());
  plain.SetErrorMessage("refused");
  EXPECT_TRUE(plain.IsError());
}

// The root "/root" matches "/Root" because case is ignored, so the key is bound to "/vault".
TEST(FolderTest, FolderKeyIsBoundToTheInvariantPathAsATopLevelKey) {
  Folder folder("/Root/Vault", "/root");
  const auto& wrapper = folder.FolderKeyWrapper();
  // Compares addresses: the wrapper must refer to this very folder, as it reads the path from it
  // later.
  EXPECT_EQ(&wrapper.Folder(), &folder);
  EXPECT_EQ(wrapper.AppName(), VaultNames::kAppName);
  EXPECT_TRUE(wrapper.GetImmutableTopLevelKey());
  EXPECT_TRUE(wrapper.GenerateNewDekOnModifiedPayload());
  EXPECT_EQ(wrapper.GetImmutableDekId(), "");
  EXPECT_EQ(wrapper.GetPayloadType(), VaultNames::kFolderKeyPayloadType);

  const auto associatedData = wrapper.GetAssociatedData2();
  EXPECT_EQ(associatedData.kek_name(), "");
  // An assertion that stops the test, because the next lines index item 0.
  ASSERT_EQ(associatedData.associated_data_items_size(), 1);
  EXPECT_EQ(associatedData.associated_data_items(0).key(), VaultNames::kFolderPathKey);
  EXPECT_EQ(associatedData.associated_data_items(0).value(), "/vault");
  // Construction alone makes no key; both stay empty until an envelope is loaded or a payload is
  // set.
  EXPECT_FALSE(folder.FolderKey().has_value());
  EXPECT_FALSE(folder.FolderKeyEnvelope().has_value());
}

// The setters take optionals, so the records can be stored and cleared again with nullopt.
TEST(FolderTest, FolderKeyAssociatedDataRecordsAreKeptAsGiven) {
  Folder folder("/vault/main", "");
  EXPECT_FALSE(folder.FolderKeyAdDek().has_value());
  EXPECT_FALSE(folder.FolderKeyAdPayload().has_value());

  Tavri::Proto::AssociatedDataDek dek;
  dek.set_app_name("app");
  dek.set_top_level_key(1);
  Tavri::Proto::AssociatedDataPayload payload;
  payload.set_app_name("app");
  payload.set_dek_id("dek-1");
  folder.SetFolderKeyAdDek(dek);
  folder.SetFolderKeyAdPayload(payload);
  // These stop the test on failure, since dereferencing an empty optional below would be
  // undefined.
  ASSERT_TRUE(folder.FolderKeyAdDek().has_value());
  ASSERT_TRUE(folder.FolderKeyAdPayload().has_value());
  EXPECT_TRUE(Vorkel::Common::Proto::ProtoBase::Equals(*folder.FolderKeyAdDek(), dek));
  EXPECT_TRUE(Vorkel::Common::Proto::ProtoBase::Equals(*folder.FolderKeyAdPayload(), payload));
  // Neither is part of the folder key's binding.
  EXPECT_EQ(folder.FolderKeyWrapper().GetAssociatedData2().associated_data_items_size(), 1);

  folder.SetFolderKeyAdDek(std::nullopt);
  folder.SetFolderKeyAdPayload(std::nullopt);
  EXPECT_FALSE(folder.FolderKeyAdDek().has_value());
  EXPECT_FALSE(folder.FolderKeyAdPayload().has_value());
}

TEST(FolderTest, FolderKeyItemHoldsNothing) {
  // Checked at compile time, so adding a data member to FolderKeyItem breaks the build and not
  // just the test run.
  static_assert(std::is_empty_v<FolderKeyItem>);
  [[maybe_unused]] const FolderKeyItem item;
}

// Two equal keys would let a value bound under one name pass for another, and equal payload types
// would no longer tell a folder key from a secret.
TEST(FolderTest, StoredNamesAreDistinct) {
  const std::vector<std::string_view> keys{VaultNames::kFolderPathKey, VaultNames::kResourceNameKey,
                                           VaultNames::kUsernameKey, VaultNames::kFilePathKey};
  for (size_t i = 0; i < keys.size(); ++i) {
    // Starting at i + 1 compares each pair once and no name with itself: four names give six
    // pairs.
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]);
  }
  EXPECT_NE(VaultNames::kFolderKeyPayloadType, VaultNames::kSecretPayloadType);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
