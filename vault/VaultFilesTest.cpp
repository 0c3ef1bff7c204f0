#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/crypto/RandomValues.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

namespace fs = std::filesystem;

class VaultFilesTest : public ::testing::Test {
 protected:
  VaultFilesTest() {
    root_ = fs::temp_directory_path() /
            ("vault-files-" + Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(10));
    fs::create_directories(root_);
  }
  ~VaultFilesTest() override { fs::remove_all(root_); }

  fs::path root_;
};

// A folder opens like a file and fails only on the first read; callers rely on a VaultFileError that names
// the path, not on a stream error.
TEST_F(VaultFilesTest, ReadingAFolderIsAVaultFileError) {
  const fs::path folder = root_ / "chosen.tvx";
  fs::create_directory(folder);
  try {
    VaultFiles::ReadWholeFile(folder);
    ADD_FAILURE() << "no error";
  } catch (const VaultFileError& failure) {
    EXPECT_NE(std::string(failure.what()).find(folder.string()), std::string::npos) << failure.what();
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "not a VaultFileError: " << failure.what();
  }
}

// The folders made are the user's alone whatever the umask; a folder that was there keeps its mode.
TEST_F(VaultFilesTest, CreatedFoldersAre0700AndAnExistingOneKeepsItsMode) {
  const fs::path shared = root_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const mode_t previous = ::umask(0);
  VaultFiles::CreateFolders(shared / "a" / "b");
  VaultFiles::CreateFolders(shared);
  ::umask(previous);

  EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all | fs::perms::sticky_bit);
  for (const fs::path& made : {shared / "a", shared / "a" / "b"}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  std::ofstream(root_ / "file") << "x";
  EXPECT_THROW(VaultFiles::CreateFolders(root_ / "file" / "below"), VaultFileError);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
