#include "vault/VaultStaging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "common/crypto/RandomValues.h"
#include "vault/FileSteps.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const fs::path& vault, const std::string& why) {
  throw VaultFileError(vault.string(), "Could not replace the vault folder '" + vault.string() + "': " + why);
}

std::string Prefix(const fs::path& vault) { return "." + vault.filename().string() + "."; }

// The leftovers of stagings of this vault folder: ".N.<purpose>-<12 letters>".
std::vector<fs::path> Siblings(const fs::path& vault, const std::string& purpose) {
  std::vector<fs::path> found;
  const std::string start = Prefix(vault) + purpose + "-";
  std::error_code error;
  for (fs::directory_iterator entry(vault.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code typeError;
    if (name.size() == start.size() + 12 && name.starts_with(start) &&
        entry->symlink_status(typeError).type() == fs::file_type::directory) {
      found.push_back(entry->path());
    }
  }
  return found;
}

// Removed child by child (so that a removal cut short is a plain leftover that the next open removes), then
// the folder itself.
void RemoveTree(const fs::path& folder) {
  std::error_code error;
  bool first = true;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
    if (first) FileSteps::Reach("staging.removing");
    first = false;
  }
  fs::remove_all(folder, error);
}

}  // namespace

VaultStaging::VaultStaging(const fs::path& vaultFolder) { Start(vaultFolder, {}); }

VaultStaging::VaultStaging(const fs::path& vaultFolder, const fs::path& source) {
  if (source.empty()) Fail(vaultFolder, "no folder to copy was given.");
  Start(vaultFolder, source);
}

void VaultStaging::Start(const fs::path& vaultFolder, const fs::path& source) {
  std::error_code error;
  vault_ = fs::canonical(vaultFolder, error);
  if (error || !fs::is_directory(vault_, error)) {
    Fail(vaultFolder, "the folder does not exist.");
  }
  if (vault_.filename().empty()) Fail(vault_, "the folder has no parent folder to work in.");
  lock_ = VaultLock::Acquire(vault_);
  staging_ = SiblingPath("staging");
  try {
    if (::mkdir(staging_.c_str(), 0700) != 0) {
      throw std::system_error(errno, std::generic_category(), "could not create " + staging_.string());
    }
    // The marker comes first: a staging folder that holds it is unfinished, whatever else it holds.
    VaultFiles::CreateNewFile(staging_ / kIncompleteMarker, {});
    FileSteps::Reach("staging.created");
    VaultFiles::CopyFolder(source.empty() ? vault_ : source, staging_,
                           {std::string(VaultLock::kLockFileName), kIncompleteMarker});
    FileSteps::Reach("staging.copied");
  } catch (const std::exception& failure) {
    fs::remove_all(staging_, error);
    staging_.clear();
    Fail(vault_, std::string("could not copy ") +
                     (source.empty() ? "it beside itself" : "the backup beside it") + " (" + failure.what() +
                     ").");
  }
}

VaultStaging::~VaultStaging() {
  if (staging_.empty()) return;
  if (committed_) {
    RemoveReplaced(staging_);
  } else {
    std::error_code ignored;
    fs::remove_all(staging_, ignored);
  }
}

fs::path VaultStaging::PathFor(const fs::path& vaultFile) const { return staging_ / vaultFile.filename(); }

void VaultStaging::Commit() {
  // Every file of the new content reaches the disk before the swap: after a power cut the vault folder is
  // whole, not a set of empty files.
  for (const auto& entry : fs::recursive_directory_iterator(staging_)) {
    std::error_code typeError;
    if (entry.symlink_status(typeError).type() == fs::file_type::regular) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
    } else if (entry.symlink_status(typeError).type() == fs::file_type::directory) {
      VaultFiles::SyncFolder(entry.path());
    }
  }
  // The new folder is held from the moment it is in place.
  const int replacementLock = lock_->LockReplacement(staging_);
  if (::unlink((staging_ / kIncompleteMarker).c_str()) != 0) {
    ::close(replacementLock);
    Fail(vault_, std::string("could not finish the new folder (") + std::strerror(errno) + ").");
  }
  VaultFiles::SyncFolder(staging_);
  FileSteps::Reach("staging.complete");
  // One step: the vault path names the new content and the staging path the old, or nothing changed.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, vault_.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      const int error = errno;
      ::close(replacementLock);
      Fail(vault_, std::string(std::strerror(error)) + ".");
    }
    try {
      SwapByTwoRenames();
    } catch (...) {
      ::close(replacementLock);
      throw;
    }
  }
  committed_ = true;
  lock_->TakeOver(replacementLock);
  VaultFiles::SyncFolder(vault_.parent_path());
  FileSteps::Reach("staging.swapped");
  const fs::path replaced = SiblingPath("replaced");
  if (::rename(staging_.c_str(), replaced.c_str()) == 0) {
    staging_ = replaced;
    VaultFiles::SyncFolder(vault_.parent_path());
  }
  FileSteps::Reach("staging.set-aside");
  RemoveReplaced(staging_);
  staging_.clear();
}

void VaultStaging::RemoveReplaced(const fs::path& replaced) {
  RemoveTree(replaced);
  VaultFiles::SyncFolder(vault_.parent_path());
}

fs::path VaultStaging::SiblingPath(const char* purpose) const {
  return vault_.parent_path() / (Prefix(vault_) + purpose + "-" +
                                 Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(12));
}

// For file systems without the exchanging rename: the old folder moves aside and comes back when the new one
// cannot take its place. Between the two renames the vault path is briefly missing; ResolveMissingFolder
// brings the old content back after a crash there.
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

void VaultStaging::ResolveLeftovers(const fs::path& vaultFolder) {
  const fs::path vault = fs::absolute(vaultFolder).lexically_normal();
  bool removed = false;
  for (const char* purpose : {"staging", "replaced", "old"}) {
    for (const auto& leftover : Siblings(vault, purpose)) {
      RemoveTree(leftover);
      removed = true;
    }
  }
  if (removed) VaultFiles::SyncFolder(vault.parent_path());
}

void VaultStaging::ResolveMissingFolder(const fs::path& vaultFolder) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(vaultFolder, error))) return;
  for (const auto& old : Siblings(vaultFolder, "old")) {
    if (::renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, vaultFolder.c_str(), RENAME_NOREPLACE) == 0 ||
        ((errno == EINVAL || errno == ENOSYS) && ::rename(old.c_str(), vaultFolder.c_str()) == 0)) {
      VaultFiles::SyncFolder(vaultFolder.parent_path());
      return;
    }
  }
}

}  // namespace Tavri::App::PasswordManager::Client
