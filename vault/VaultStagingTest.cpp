/*
 * Runs the staging of a vault folder against real directories under the temporary folder. Each
 * test starts from a small vault inside a private root, stages, commits or abandons a change, or
 * fakes the remains of a crash, and then compares two views: the file contents of the vault and
 * the names lying beside it. The second view matters because staging works in sibling folders, so
 * anything left behind shows up in the root.
 */
#include "vault/VaultStaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/crypto/RandomValues.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

namespace fs = std::filesystem;

Vorkel::Common::Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// Maps each regular file's path relative to the folder to its content. The lock file is skipped
// because taking the lock is not a change of vault content. Empty sub-folders do not appear in the
// map.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().filename() == VaultLock::kLockFileName) continue;
    const auto content = VaultFiles::ReadWholeFile(entry.path());
    files[fs::relative(entry.path(), folder).string()] = std::string(content.begin(), content.end());
  }
  return files;
}

// Lists direct children only, dot-names included, so a leftover such as .Data.staging-R is seen.
// Directory iteration has no fixed order, hence the sort.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class VaultStagingTest : public ::testing::Test {
 protected:
  // The vault is a child of the random root, not the root itself, because its siblings are created
  // in the parent folder. That keeps them inside the root, where Names finds them and the
  // destructor removes them.
  VaultStagingTest() {
    root_ = fs::temp_directory_path() /
            ("vault-staging-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    vault_ = root_ / "Data";
    fs::create_directories(vault_ / "sub");
    // create_directories depends on the umask, so the mode is set explicitly to give the
    // permission check after a commit a known starting value.
    fs::permissions(vault_, fs::perms::owner_all);
    VaultFiles::ReplaceFile(vault_ / "item", Text("old item"));
    VaultFiles::ReplaceFile(vault_ / "phone-key", Text("phone key"));
    VaultFiles::ReplaceFile(vault_ / "sub" / "deeper", Text("deeper"));
  }
  ~VaultStagingTest() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path vault_;
};

TEST_F(VaultStagingTest, CommitPutsTheNewStateInPlaceAndKeepsEverythingElse) {
  {
    // The inner scope ends the staging before the checks, so they see the state after its
    // destructor as well as after Commit.
    VaultStaging staging(vault_);
    VaultFiles::ReplaceFile(staging.PathFor(vault_ / "item"), Text("new item"));
    VaultFiles::CreateNewFile(staging.PathFor(vault_ / "added"), Text("added"));
    EXPECT_EQ(Contents(vault_).at("item"), "old item") << "the vault is not touched before the commit";
    staging.Commit();
  }
  EXPECT_EQ(
      Contents(vault_),
      (std::map<std::string, std::string>{
          {"added", "added"}, {"item", "new item"}, {"phone-key", "phone key"}, {"sub/deeper", "deeper"}}));
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Data"})
      << "neither the old state nor the staging is left";
  EXPECT_EQ(fs::status(vault_).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(VaultStagingTest, StagingThatIsNotCommittedLeavesNoTrace) {
  const auto before = Contents(vault_);
  {
    // Without Commit, the destructor removes the staging folder, and the edit made in it goes too.
    VaultStaging staging(vault_);
    VaultFiles::ReplaceFile(staging.PathFor(vault_ / "item"), Text("new item"));
  }
  EXPECT_EQ(Contents(vault_), before);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Data"});
}

TEST_F(VaultStagingTest, LinkedVaultFolderIsReplacedWhereItLies) {
  fs::create_directory_symlink(vault_, root_ / "link");
  {
    VaultStaging staging(root_ / "link");
    // PathFor uses only the file name, so a path through the link leads to the same staged file as
    // one through the real folder.
    VaultFiles::ReplaceFile(staging.PathFor(root_ / "link" / "item"), Text("new item"));
    staging.Commit();
  }
  // The link is resolved before staging starts, so the swap exchanges the folder it names and the
  // link itself stays a link.
  EXPECT_TRUE(fs::is_symlink(root_ / "link"));
  EXPECT_EQ(Contents(vault_).at("item"), "new item");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Data", "link"}));
}

// What an interrupted staging left beside the vault folder goes when the folder's lock is first taken; the
// vault folder itself and other folders stay.
TEST_F(VaultStagingTest, LeftoversOfAnInterruptedStagingGoWhenTheFolderIsNextHeld) {
  // A leftover is recognised by its purpose and a suffix of exactly 12 characters, so these names
  // must keep that length to be matched.
  for (const char* name :
       {".Data.staging-abcdefghijkl", ".Data.replaced-abcdefghijkl", ".Data.old-abcdefghijkl"}) {
    fs::create_directories(root_ / name / "sub");
    VaultFiles::ReplaceFile(root_ / name / "item", Text(name));
  }
  VaultFiles::CreateNewFile(root_ / ".Data.staging-abcdefghijkl" / VaultStaging::kIncompleteMarker, {});
  // Shares the .Data. prefix but has no known purpose or suffix, so it must survive the cleanup.
  fs::create_directory(root_ / ".Data.keep");
  VaultFiles::ReplaceFile(vault_ / ".item.abcdefghijkl.tmp", Text("half"));
  const auto before = Contents(vault_);
  {
    const auto lock = VaultLock::Acquire(vault_);
    EXPECT_EQ(Names(root_), (std::vector<std::string>{".Data.keep", "Data"}));
  }
  auto expected = before;
  expected.erase(".item.abcdefghijkl.tmp");
  EXPECT_EQ(Contents(vault_), expected) << "only the temporary file of a cut write goes";
}

// A swap by two renames that a crash cut between them: the old content comes back in place.
TEST_F(VaultStagingTest, AVaultFolderMovedAsideByACutSwapComesBack) {
  const auto before = Contents(vault_);
  // Recreates the state between the two renames: the vault path is missing and its content lies
  // under the old name.
  fs::rename(vault_, root_ / ".Data.old-abcdefghijkl");
  { const auto lock = VaultLock::Acquire(vault_); }
  EXPECT_EQ(Contents(vault_), before);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Data"});
}

// The path is resolved before the lock is taken or a sibling is created, so the failure leaves
// nothing in the root.
TEST_F(VaultStagingTest, MissingVaultFolderIsAnError) {
  EXPECT_THROW(VaultStaging(root_ / "missing"), VaultFileError);
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Data"});
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
