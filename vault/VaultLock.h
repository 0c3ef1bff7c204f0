#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace Tavri::App::PasswordManager::Client {

// One process at a time holds a data (vault) folder: an exclusive flock on a lock file inside it, taken when
// the folder is opened and held while this process uses it. The kernel drops the lock when the process ends
// in any way, so a crash leaves no stale lock behind. Within one process the lock is shared: the vault
// context, backup and restore of one folder all hold the same lock object.
//
// The process that takes a folder's lock first resolves what an interrupted operation left behind (see
// VaultStaging::ResolveLeftovers and VaultFiles::RemoveTemporaryFiles), before anything reads the folder.
class VaultLock {
 public:
  static constexpr std::string_view kLockFileName = ".tavri.lock";

  // The lock on the folder (a link to it is followed): the one this process holds already, or a new one. A
  // folder that another process holds is a VaultFileError saying so, and nothing is written into the folder;
  // a missing folder is a VaultFileError too.
  static std::shared_ptr<VaultLock> Acquire(const std::filesystem::path& folder);
  // The lock this process holds on the folder, or none.
  static std::shared_ptr<VaultLock> Held(const std::filesystem::path& folder);

  ~VaultLock();
  VaultLock(const VaultLock&) = delete;
  VaultLock& operator=(const VaultLock&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  // For swapping a new folder in: locks the lock file of the folder that is about to take this folder's
  // place (creating it), so that the new folder is held from the moment it is in place. A VaultFileError
  // when that fails.
  int LockReplacement(const std::filesystem::path& replacement) const;
  // After the swap: the lock moves to the replacement's lock file (from LockReplacement) and the old one is
  // let go.
  void TakeOver(int replacementDescriptor);

 private:
  VaultLock(std::filesystem::path folder, int descriptor)
      : folder_(std::move(folder)), descriptor_(descriptor) {}

  std::filesystem::path folder_;
  int descriptor_;
};

}  // namespace Tavri::App::PasswordManager::Client
