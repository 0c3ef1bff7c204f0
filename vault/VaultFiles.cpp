#include "vault/VaultFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/crypto/RandomValues.h"
#include "vault/ItemId.h"
#include "vault/VaultFileError.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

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

// A temporary file beside the target whose name no listing of the vault takes for one of its files.
fs::path TemporaryPathFor(const fs::path& path) {
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(12);
  name += ".tmp";
  return path.parent_path() / name;
}

fs::path WriteTemporaryFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary = TemporaryPathFor(path);
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (file.Get() < 0) Fail(path, "write", errno);
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t result = ::write(file.Get(), content.data() + written, content.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(path, "write", error);
    }
    written += static_cast<size_t>(result);
  }
  if (::fsync(file.Get()) != 0 || file.Close() != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "write", error);
  }
  return temporary;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& path) {
  FileDescriptor folder(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace

Vorkel::Common::Bytes VaultFiles::ReadWholeFile(const fs::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) Fail(path, "read", errno);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) Fail(path, "read", errno);
  // A folder opens fine and fails only here.
  if (S_ISDIR(status.st_mode)) Fail(path, "read", EISDIR);
  // One read into a buffer of the file's size; the loop covers a file that grows or a short read.
  Vorkel::Common::Bytes content(static_cast<size_t>(std::max<off_t>(status.st_size, 0)) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == content.size()) content.resize(content.size() * 2);
    const ssize_t result = ::read(file.Get(), content.data() + filled, content.size() - filled);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) Fail(path, "read", errno);
    if (result == 0) break;
    filled += static_cast<size_t>(result);
  }
  content.resize(filled);
  return content;
}

void VaultFiles::ReplaceFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary = WriteTemporaryFile(path, content);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "write", error);
  }
  SyncFolder(path);
}

void VaultFiles::CreateNewFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary = WriteTemporaryFile(path, content);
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
  SyncFolder(path);
}

std::vector<fs::path> VaultFiles::ListItemFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    if (ItemId::IsItemFileName(entry->path().filename().string()) && entry->is_regular_file(typeError)) {
      files.push_back(entry->path());
    }
  }
  if (error) {
    throw VaultFileError(folder.string(), "Could not list the vault folder '" + folder.string() +
                                              "': " + error.message() + ".");
  }
  return files;
}

}  // namespace Tavri::App::PasswordManager::Client
