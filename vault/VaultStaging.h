#pragma once

#include <filesystem>

namespace Tavri::App::PasswordManager::Client {

// A new state of a vault folder, built beside it and then put in its place in one step, so that the folder
// on disk is always either wholly old or wholly new, whatever fails and whenever the process ends. The
// staging folder starts as a copy of the vault folder (the phone's key files and whatever else lies there
// included) into which the caller writes the new files; the vault folder itself is not touched before
// Commit. The staging folder is removed when the staging ends: unfinished before Commit, the old content
// after it. Failures are VaultFileErrors.
class VaultStaging {
 public:
  // A symbolic link to the vault folder is followed, so that the folder it names is the one replaced.
  explicit VaultStaging(const std::filesystem::path& vaultFolder);
  ~VaultStaging();
  VaultStaging(const VaultStaging&) = delete;
  VaultStaging& operator=(const VaultStaging&) = delete;

  // Where a file that lies directly in the vault folder is written for the new state.
  std::filesystem::path PathFor(const std::filesystem::path& vaultFile) const;
  const std::filesystem::path& Path() const { return staging_; }

  // Puts the staging folder in the vault folder's place. When this fails the vault folder is as it was.
  void Commit();

 private:
  std::filesystem::path SiblingPath(const char* purpose) const;
  void SwapByTwoRenames();

  std::filesystem::path vault_;
  std::filesystem::path staging_;
};

}  // namespace Tavri::App::PasswordManager::Client
