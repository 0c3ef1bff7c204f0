#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Utils {

// A file or folder that could not be read or written. The message names it; the error number is the
// system's (0 when the file was refused for what it is rather than for a failed call).
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, const std::string& message, int error)
      : std::runtime_error(message), path_(std::move(path)), error_(error) {}

  const std::string& Path() const { return path_; }
  int Error() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// Files that are either whole old or whole new content, also after a crash or a power cut: a write goes to a
// private temporary file beside the target, is synced to the disk, renamed over the target (a link there is
// replaced, never followed) and the folder is synced. Reads take files as outside input.
struct DurableFiles {
  // The named steps (FileSteps) a replacement passes; an empty name is not reached.
  struct ReplaceSteps {
    std::string_view written = "file.temporary-written";
    std::string_view renamed = "file.renamed";
    std::string_view folderSynced;
  };

  // Reads a regular file of at most maxBytes. The checks are made on the open file, not on its name before
  // it: a link to a device, a FIFO (opened without waiting for a writer), a folder or a socket is refused,
  // and so is a file that is or grows larger than the bound; limitHolder names what is bounded in the message
  // ("a vault file").
  static Bytes ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                               std::string_view limitHolder);
  // The same for the entry of that name directly in an open folder, read into content (its room is reused):
  // a folder of many files is then not looked up again for each. A link is refused as not a regular file,
  // so that nothing outside the folder is read through it. The messages name the file by shownPath, which
  // is only asked for on a failure.
  static void ReadRegularFileAt(int folder, const std::string& name, Bytes& content, std::uintmax_t maxBytes,
                                std::string_view limitHolder,
                                const std::function<std::filesystem::path()>& shownPath);

  // A new file readable by the user only, beside path, holding content and synced; its name is one that
  // IsTemporaryFileName accepts.
  static std::filesystem::path WriteTemporaryFile(const std::filesystem::path& path,
                                                  std::span<const uint8_t> content);
  static void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> content,
                          const ReplaceSteps& steps);
  static void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> content) {
    ReplaceFile(path, content, ReplaceSteps{});
  }

  // Syncs a folder's entries (names created, renamed or removed in it) to the disk.
  static void SyncFolder(const std::filesystem::path& folder);
  // "." + the target's name + "." + 12 lowercase letters + ".tmp"; for is the target's name, or empty for
  // any.
  static bool IsTemporaryFileName(std::string_view name, std::string_view forTarget = {});

  // Creates the folder and its missing parents, each readable by the user only whatever the umask; folders
  // that exist keep their mode. A path through something that is not a folder fails naming it.
  static void CreateFolders(const std::filesystem::path& folder);

 private:
  static void ReadOpenRegularFile(int file, Bytes& content, std::uintmax_t maxBytes,
                                  std::string_view limitHolder,
                                  const std::function<std::filesystem::path()>& shownPath);
};

}  // namespace Vorkel::Common::Utils
