#include "vault/VaultStaging.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "common/crypto/FileUtils.h"
#include "common/crypto/RandomValues.h"
#include "vault/VaultFileError.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const fs::path& vault, const std::string& why) {
  throw VaultFileError(vault.string(), "Could not replace the vault folder '" + vault.string() + "': " + why);
}

void Sync(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The copied files are only in the page cache; once the folder has been swapped in, a power cut must not
// leave them empty.
void SyncTree(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code typeError;
    if (entry->is_regular_file(typeError))
      Sync(entry->path(), O_RDONLY);
    else if (entry->is_directory(typeError))
      Sync(entry->path(), O_RDONLY | O_DIRECTORY);
  }
  Sync(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace

VaultStaging::VaultStaging(const fs::path& vaultFolder) {
  std::error_code error;
  vault_ = fs::canonical(vaultFolder, error);
  if (error || !fs::is_directory(vault_, error)) {
    Fail(vaultFolder, "the folder does not exist.");
  }
  if (vault_.filename().empty()) Fail(vault_, "the folder has no parent folder to work in.");
  staging_ = SiblingPath("import");
  try {
    Vorkel::Common::Utils::FileUtils::CopyDirectory(vault_, staging_, true);
    fs::permissions(staging_, fs::status(vault_).permissions());
  } catch (const std::exception& failure) {
    fs::remove_all(staging_, error);
    Fail(vault_, std::string("could not copy it beside itself (") + failure.what() + ").");
  }
}

VaultStaging::~VaultStaging() {
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
}

fs::path VaultStaging::PathFor(const fs::path& vaultFile) const { return staging_ / vaultFile.filename(); }

void VaultStaging::Commit() {
  SyncTree(staging_);
  // One step: the vault path names the new content and the staging path the old, or nothing changed.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, vault_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) Fail(vault_, std::string(std::strerror(errno)) + ".");
    SwapByTwoRenames();
  }
  Sync(vault_.parent_path(), O_RDONLY | O_DIRECTORY);
}

fs::path VaultStaging::SiblingPath(const char* purpose) const {
  return vault_.parent_path() / ("." + vault_.filename().string() + "." + purpose + "-" +
                                 Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(12));
}

// For file systems without the exchanging rename: the old folder moves aside and comes back when the new one
// cannot take its place. Between the two renames the vault path is briefly missing.
void VaultStaging::SwapByTwoRenames() {
  const fs::path old = SiblingPath("old");
  if (::rename(vault_.c_str(), old.c_str()) != 0) Fail(vault_, std::string(std::strerror(errno)) + ".");
  if (::rename(staging_.c_str(), vault_.c_str()) != 0) {
    const int error = errno;
    ::rename(old.c_str(), vault_.c_str());
    Fail(vault_, std::string(std::strerror(error)) + ".");
  }
  staging_ = old;
}

}  // namespace Tavri::App::PasswordManager::Client
