#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/proto/Base64.h"

namespace Tavri::App::PasswordManager::Client {

// The vault's file access. A write goes to a temporary file in the same folder, is flushed to the disk and
// then renamed over the target, so that a file is always either whole old or whole new content, also after
// a crash or a power cut. Failures are VaultFileErrors that name the file.
struct VaultFiles {
  // Far above anything the vault writes (an item file holds one item with its file content): a larger file
  // is refused instead of being read into memory.
  static constexpr std::uintmax_t kMaxFileSize = 256u * 1024u * 1024u;

  // Why the folder may not hold a vault, or none: the root folder, a folder of the system (where a vault
  // would mix with the system's files, and whose mode is not the user's to set), or a folder of another user
  // (who could read and replace the vault's files). Checked before anything is made in it or asked of the
  // phone.
  static std::optional<std::string> DataFolderRefusal(const std::filesystem::path& folder);

  // Creates the folder and its missing parents, each 0700 whatever the umask; folders that exist keep their
  // mode.
  static void CreateFolders(const std::filesystem::path& folder);

  // Whether an entry of this name directly in a vault folder is one of the vault's own files: an item file
  // or the folder-key file. Only these are read by the vault; a copy of the folder (backup, import, restore)
  // refuses them when they are no regular file or larger than kMaxFileSize, as opening the vault would.
  static bool IsVaultFileName(std::string_view name);

  // Reads a regular file of at most kMaxFileSize bytes. The checks are made on the open file, not on its
  // name before it: a link to a device, a FIFO (opened without waiting for a writer), a folder or a socket
  // is refused with a VaultFileError naming it, and so is a file that is or grows larger than the bound.
  static Vorkel::Common::Bytes ReadWholeFile(const std::filesystem::path& path);

  // A vault folder held open while its item files are read by name: opening ten thousand files by their full
  // paths spent most of the time looking the folder's path up again for each.
  class OpenFolder {
   public:
    // Fails with a VaultFileError naming the folder when it cannot be opened as a folder.
    explicit OpenFolder(const std::filesystem::path& folder);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // As ReadWholeFile, the entry of that name directly in the folder, into content (its room is reused);
    // an entry that is a link is refused as not a regular file. Errors name the file by its full path.
    void ReadFile(const std::string& name, Vorkel::Common::Bytes& content) const;

   private:
    std::filesystem::path folder_;
    int descriptor_;
  };

  // Replaces the file, or creates it.
  static void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> content);
  // Creates the file; a file that exists already is kept and the write fails.
  static void CreateNewFile(const std::filesystem::path& path, std::span<const uint8_t> content);

  // The entries directly in the folder whose names are item-file names, in the order the file system lists
  // them, whatever their type: an entry that is not a regular file (a folder, a dangling link, a FIFO) is
  // listed too, so that reading it fails with its name instead of the item vanishing without a word.
  static std::vector<std::filesystem::path> ListItemFiles(const std::filesystem::path& folder);

  // The same entries' names, without the folder, in one block: a path object costs several hundred bytes,
  // which for a folder of many items is a large part of what opening it holds.
  class ItemFileNames {
   public:
    size_t Size() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }
    std::string_view operator[](size_t at) const {
      const size_t begin = at == 0 ? 0 : ends_[at - 1];
      return std::string_view(block_).substr(begin, ends_[at] - begin);
    }
    void Add(std::string_view name) {
      block_.append(name);
      ends_.push_back(block_.size());
    }
    // Entries that end with the item-file extension but are not named by an item id: the vault never reads
    // them, so the user is told of them rather than their items vanishing without a word.
    const std::vector<std::string>& Misnamed() const { return misnamed_; }
    void AddMisnamed(std::string_view name) { misnamed_.emplace_back(name); }

   private:
    std::string block_;
    std::vector<size_t> ends_;
    std::vector<std::string> misnamed_;
  };
  static ItemFileNames ListItemFileNames(const std::filesystem::path& folder);

  // Copies the folder's tree into the destination folder (created when missing, mode 0700; files 0600),
  // every file and folder synced to the disk before this returns. Files are streamed, whatever their size.
  // Entries named in skip are left out at every level. An entry that is neither a regular file nor a folder
  // (a link, a FIFO, a device, a socket) is left out too, unread: nothing outside the folder is ever read
  // through it, and it holds nothing of the vault. At the top level a vault file (IsVaultFileName) that is
  // no regular file or is too large to open stops the copy with a VaultFileError naming it, since the copy
  // could not be opened.
  static void CopyFolder(const std::filesystem::path& source, const std::filesystem::path& destination,
                         const std::vector<std::string>& skip = {});
  // Syncs a folder's entries (names created, renamed or removed in it) to the disk.
  static void SyncFolder(const std::filesystem::path& folder);
  // Removes the temporary files that a write ended by a crash left in the folder; they never hold the only
  // copy of anything (the write had not been put in place).
  static void RemoveTemporaryFiles(const std::filesystem::path& folder);
  static bool IsTemporaryFileName(const std::string& name);
};

}  // namespace Tavri::App::PasswordManager::Client
