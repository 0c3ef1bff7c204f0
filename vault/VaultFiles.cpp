#include "vault/VaultFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/crypto/DurableFiles.h"
#include "vault/FileSteps.h"
#include "vault/ItemId.h"
#include "vault/VaultFileError.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

using Vorkel::Common::Utils::DurableFiles;
using Vorkel::Common::Utils::FileError;

// The shared file layer's errors as the vault's, same message.
template <typename Operation>
auto AsVaultFileError(Operation operation) {
  try {
    return operation();
  } catch (const FileError& error) {
    throw VaultFileError(error.Path(), error.what());
  }
}

[[noreturn]] void Fail(const fs::path& path, const std::string& what, int error) {
  throw VaultFileError(path.string(), "Could not " + what + " the file '" + path.string() +
                                          "': " + std::strerror(error) + ".");
}

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // The close result matters for a written file: a delayed write error may only show there.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

void CopyTree(const fs::path& source, const fs::path& destination, const std::vector<std::string>& skip) {
  if (::mkdir(destination.c_str(), 0700) != 0 && errno != EEXIST) Fail(destination, "create", errno);
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator entry(source, error), end; !error && entry != end; entry.increment(error)) {
    entries.push_back(*entry);
  }
  if (error) {
    throw VaultFileError(source.string(),
                         "Could not list the folder '" + source.string() + "': " + error.message() + ".");
  }
  // Sorted, so that a copy that stops part-way has copied a predictable set of files.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    const fs::path target = destination / name;
    std::error_code typeError;
    const auto type = entry.symlink_status(typeError).type();
    if (type == fs::file_type::directory) {
      CopyTree(entry.path(), target, skip);
      continue;
    }
    if (type != fs::file_type::regular) {
      throw VaultFileError(entry.path().string(), "Could not copy '" + entry.path().string() +
                                                      "': it is not a regular file or a folder.");
    }
    const Vorkel::Common::Bytes content = VaultFiles::ReadWholeFile(entry.path());
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.Get() < 0) Fail(target, "create", errno);
    size_t written = 0;
    while (written < content.size()) {
      const ssize_t result = ::write(file.Get(), content.data() + written, content.size() - written);
      if (result < 0 && errno == EINTR) continue;
      if (result < 0) Fail(target, "write", errno);
      written += static_cast<size_t>(result);
    }
    FileSteps::Reach("copy.file-written");
    if (::fsync(file.Get()) != 0 || file.Close() != 0) Fail(target, "write", errno);
    FileSteps::Reach("copy.file-synced");
  }
  VaultFiles::SyncFolder(destination);
}

}  // namespace

Vorkel::Common::Bytes VaultFiles::ReadWholeFile(const fs::path& path) {
  return AsVaultFileError([&] { return DurableFiles::ReadRegularFile(path, kMaxFileSize, "a vault file"); });
}

void VaultFiles::ReplaceFile(const fs::path& path, std::span<const uint8_t> content) {
  AsVaultFileError([&] { DurableFiles::ReplaceFile(path, content); });
}

void VaultFiles::CreateNewFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary =
      AsVaultFileError([&] { return DurableFiles::WriteTemporaryFile(path, content); });
  int result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails just the same when the name exists.
    result = ::link(temporary.c_str(), path.c_str());
    if (result == 0) ::unlink(temporary.c_str());
  }
  if (result != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "create", error);
  }
  SyncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
}

VaultFiles::ItemFileNames VaultFiles::ListItemFileNames(const fs::path& folder) {
  const auto fail = [&](int error) {
    throw VaultFileError(folder.string(), "Could not list the vault folder '" + folder.string() +
                                              "': " + std::strerror(error) + ".");
  };
  // readdir names the entries without a path object for each, which made most of the cost of listing a
  // folder of many items.
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) fail(errno);
  ItemFileNames names;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (!entry) {
      if (errno != 0) fail(errno);
      break;
    }
    const std::string_view name(entry->d_name);
    if (ItemId::IsItemFileName(name)) names.Add(name);
  }
  return names;
}

std::vector<fs::path> VaultFiles::ListItemFiles(const fs::path& folder) {
  const ItemFileNames names = ListItemFileNames(folder);
  const std::string prefix = (folder / "").string();
  std::vector<fs::path> files;
  files.reserve(names.Size());
  for (size_t i = 0; i < names.Size(); ++i) files.emplace_back(prefix + std::string(names[i]));
  return files;
}

void VaultFiles::CopyFolder(const fs::path& source, const fs::path& destination,
                            const std::vector<std::string>& skip) {
  std::error_code error;
  if (!fs::is_directory(source, error)) {
    throw VaultFileError(source.string(), "The folder '" + source.string() + "' does not exist.");
  }
  CopyTree(source, destination, skip);
}

void VaultFiles::SyncFolder(const fs::path& folder) { DurableFiles::SyncFolder(folder); }

bool VaultFiles::IsTemporaryFileName(const std::string& name) {
  return DurableFiles::IsTemporaryFileName(name);
}

void VaultFiles::RemoveTemporaryFiles(const fs::path& folder) {
  std::error_code error;
  bool removed = false;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    if (IsTemporaryFileName(entry->path().filename().string()) &&
        entry->symlink_status(typeError).type() == fs::file_type::regular) {
      removed = ::unlink(entry->path().c_str()) == 0 || removed;
    }
  }
  if (removed) SyncFolder(folder);
}

}  // namespace Tavri::App::PasswordManager::Client
