#include "vault/VaultLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultStaging.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

std::mutex& RegistryGuard() {
  static std::mutex guard;
  return guard;
}

std::map<fs::path, std::weak_ptr<VaultLock>>& Registry() {
  static std::map<fs::path, std::weak_ptr<VaultLock>> locks;
  return locks;
}

fs::path Resolved(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::canonical(folder, error);
  if (error || !fs::is_directory(resolved, error)) {
    throw VaultFileError(folder.string(), "The vault folder '" + folder.string() + "' does not exist.");
  }
  return resolved;
}

// The lock file is a plain file that this application makes; a folder or a link at its name (never made
// here) stops every use of the vault folder, so the message names it and says what to do.
std::optional<std::string> StrangerAtLockFile(const fs::path& lockFile) {
  struct stat status {};
  if (::lstat(lockFile.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
  const char* what = S_ISDIR(status.st_mode)   ? "a folder"
                     : S_ISLNK(status.st_mode) ? "a link"
                                               : "no plain file";
  return "The vault folder cannot be used: its lock file '" + lockFile.string() + "' is " + what +
         ", which Tavri never makes there. Move it out of the vault folder and try again.";
}

// An open descriptor of the folder's lock file with the lock taken, or -1 when another process holds it.
// The lock file is created only when it is missing, which happens only in a folder that nobody holds.
int LockFolder(const fs::path& folder) {
  const fs::path lockFile = folder / VaultLock::kLockFileName;
  // A rename may put another file at the name between open and flock (a swap by the holder): the lock counts
  // only on the file that still has the name afterwards.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT)
      fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      const int error = errno;
      if (const auto stranger = StrangerAtLockFile(lockFile))
        throw VaultFileError(lockFile.string(), *stranger);
      throw VaultFileError(lockFile.string(), "Could not open the lock file '" + lockFile.string() +
                                                  "': " + std::strerror(error) + ".");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return -1;
      throw VaultFileError(lockFile.string(), "Could not lock the vault folder '" + folder.string() +
                                                  "': " + std::strerror(error) + ".");
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  throw VaultFileError(lockFile.string(), "Could not lock the vault folder '" + folder.string() +
                                              "': its lock file keeps changing.");
}

}  // namespace

std::shared_ptr<VaultLock> VaultLock::Held(const fs::path& folder) {
  std::error_code error;
  const fs::path resolved = fs::canonical(folder, error);
  if (error) return nullptr;
  std::lock_guard guard(RegistryGuard());
  const auto found = Registry().find(resolved);
  return found == Registry().end() ? nullptr : found->second.lock();
}

std::shared_ptr<VaultLock> VaultLock::Acquire(const fs::path& folder) {
  std::lock_guard guard(RegistryGuard());
  fs::path resolved;
  try {
    resolved = Resolved(folder);
  } catch (const VaultFileError&) {
    // A swap without the exchanging rename that a crash cut in half leaves the folder missing, its old
    // content beside it: that comes back first.
    VaultStaging::ResolveMissingFolder(fs::absolute(folder).lexically_normal());
    resolved = Resolved(folder);
  }
  if (auto held = Registry()[resolved].lock()) return held;
  const int fd = LockFolder(resolved);
  if (fd < 0) {
    throw VaultFileError(
        resolved.string(),
        "The vault folder '" + resolved.string() +
            "' is in use by another Tavri process. Close the other window first; nothing was "
            "changed here.");
  }
  std::shared_ptr<VaultLock> lock(new VaultLock(resolved, fd));
  Registry()[resolved] = lock;
  // Held now, so no other process works in the folder while its leftovers are resolved.
  VaultStaging::ResolveLeftovers(resolved);
  VaultFiles::RemoveTemporaryFiles(resolved);
  return lock;
}

VaultLock::~VaultLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
  std::lock_guard guard(RegistryGuard());
  const auto found = Registry().find(folder_);
  if (found != Registry().end() && found->second.expired()) Registry().erase(found);
}

int VaultLock::LockReplacement(const fs::path& replacement) const {
  const int fd = LockFolder(replacement);
  if (fd < 0) {
    throw VaultFileError(replacement.string(), "Could not lock the folder '" + replacement.string() +
                                                   "': another process holds it.");
  }
  return fd;
}

void VaultLock::TakeOver(int replacementDescriptor) {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = replacementDescriptor;
}

}  // namespace Tavri::App::PasswordManager::Client
