#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace Tavri::App::PasswordManager::Client {

class VaultLock;

// A new state of a vault folder, built beside it and then put in its place in one step, so that the folder
// on disk is always either wholly old or wholly new, whatever fails and whenever the process ends. The
// staging folder starts as a copy of the vault folder (the phone's key files and whatever else lies there
// included), or of another folder (a backup being restored), into which the caller may write new files; the
// vault folder itself is not touched before Commit. The vault folder's lock (VaultLock) is taken for the
// whole staging: a folder that another process holds cannot be staged.
//
// On disk, beside the vault folder N:
//   .N.staging-R   the staging folder; it holds the marker file kIncompleteMarker until it is complete and
//                  synced, just before the swap
//   .N.replaced-R  the old content after the swap, while it is being removed
//   .N.old-R       only on file systems without the exchanging rename: the old content between its two
//                  renames
// Commit swaps the two folders with renameat2(RENAME_EXCHANGE), then moves the old content aside and removes
// it. Failures are VaultFileErrors.
class VaultStaging {
 public:
  static constexpr const char* kIncompleteMarker = ".tavri-incomplete";

  // A symbolic link to the vault folder is followed, so that the folder it names is the one replaced.
  explicit VaultStaging(const std::filesystem::path& vaultFolder);
  // Stages a copy of source (restore) instead of the vault folder's own content.
  VaultStaging(const std::filesystem::path& vaultFolder, const std::filesystem::path& source);
  ~VaultStaging();
  VaultStaging(const VaultStaging&) = delete;
  VaultStaging& operator=(const VaultStaging&) = delete;

  // Where a file that lies directly in the vault folder is written for the new state.
  std::filesystem::path PathFor(const std::filesystem::path& vaultFile) const;
  const std::filesystem::path& Path() const { return staging_; }

  // Syncs the staging folder, then puts it in the vault folder's place. When this fails the vault folder is
  // as it was.
  void Commit();

  // What an interrupted staging of the (locked, existing) vault folder left beside it: every staging folder
  // (unfinished, or complete but never swapped in) and every replaced or old folder (superseded by the vault
  // folder now in place) is removed, so that nothing accumulates. The vault folder itself is never touched.
  static void ResolveLeftovers(const std::filesystem::path& vaultFolder);
  // A vault folder that is missing while its old content lies beside it (a two-rename swap cut between its
  // renames) gets that content back; nothing is removed.
  static void ResolveMissingFolder(const std::filesystem::path& vaultFolder);

 private:
  void Start(const std::filesystem::path& vaultFolder, const std::filesystem::path& source);
  std::filesystem::path SiblingPath(const char* purpose) const;
  void SwapByTwoRenames();
  void RemoveReplaced(const std::filesystem::path& replaced);

  std::shared_ptr<VaultLock> lock_;
  std::filesystem::path vault_;
  std::filesystem::path staging_;
  bool committed_ = false;
};

}  // namespace Tavri::App::PasswordManager::Client
