#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Reading by name in an open folder makes the same checks as reading by path, names the file by its full
// path in every error, and refuses any link, whatever it leads to: nothing outside the folder is read.
TEST_F(VaultFilesTest, ReadingInAnOpenFolderRefusesWhatIsNoRegularFileOfTheFolder) {
  std::ofstream(root_ / "item") << "content";
  std::ofstream(root_ / "elsewhere") << "outside";
  fs::create_directory(root_ / "folder");
  fs::create_symlink(root_ / "elsewhere", root_ / "link to a file");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling link");
  fs::create_symlink("/dev/zero", root_ / "link to a device");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  std::ofstream(root_ / "too large").close();
  fs::resize_file(root_ / "too large", VaultFiles::kMaxFileSize + 1);

  const VaultFiles::OpenFolder folder(root_);
  Vorkel::Common::Bytes content(100, 0xAA);
  folder.ReadFile("item", content);
  EXPECT_EQ(std::string(content.begin(), content.end()), "content")
      << "the buffer is reused, not appended to";

  struct Case {
    const char* name;
    const char* why;
  };
  const std::vector<Case> cases{
      {"folder", "not a regular file"},         {"link to a file", "not a regular file"},
      {"dangling link", "not a regular file"},  {"link to a device", "not a regular file"},
      {"fifo", "not a regular file"},           {"too large", "larger than"},
      {"missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string path = (root_ / c.name).string();
    try {
      folder.ReadFile(c.name, content);
      ADD_FAILURE() << c.name << ": read";
    } catch (const VaultFileError& failure) {
      EXPECT_EQ(failure.Path(), path) << c.name;
      EXPECT_NE(std::string(failure.what()).find("'" + path + "'"), std::string::npos) << failure.what();
      EXPECT_NE(std::string(failure.what()).find(c.why), std::string::npos) << failure.what();
    }
  }
  EXPECT_THROW(VaultFiles::OpenFolder(root_ / "missing"), VaultFileError);
  EXPECT_THROW(VaultFiles::OpenFolder(root_ / "item"), VaultFileError);
}

// Only regular files with a temporary file's name go; a folder or a link of that name, and every other
// entry, stay.
TEST_F(VaultFilesTest, RemovingTemporaryFilesLeavesEverythingElse) {
  const std::string temporary = ".item.tavr.abcdefghijkl.tmp";
  const std::string linked = ".other.tavr.abcdefghijkl.tmp";
  const std::string folder = ".folder.tavr.abcdefghijkl.tmp";
  std::ofstream(root_ / temporary) << "x";
  std::ofstream(root_ / "item.tavr") << "x";
  std::ofstream(root_ / ".item.tavr.abc.tmp") << "x";
  fs::create_symlink(root_ / "item.tavr", root_ / linked);
  fs::create_directory(root_ / folder);

  VaultFiles::RemoveTemporaryFiles(root_);

  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / temporary)));
  for (const std::string& kept :
       {std::string("item.tavr"), std::string(".item.tavr.abc.tmp"), linked, folder}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(root_ / kept))) << kept;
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
