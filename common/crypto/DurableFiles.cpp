/*
 * Reads regular files up to a size limit and replaces files so that a reader finds either the old
 * or the new content. A write goes to a temporary file beside the target, is synced, and is
 * renamed over the target, after which the folder is synced. Failures raise FileError with the
 * errno value, or with 0 where the file's kind or size is refused. TemporaryPathFor and
 * IsTemporaryFileName must keep to the same name pattern, so that leftovers can be recognised.
 */
#include "common/crypto/DurableFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/crypto/FileDescriptor.h"
#include "common/crypto/FileSteps.h"
#include "common/crypto/RandomValues.h"

namespace Vorkel::Common::Utils {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const fs::path& path, const std::string& what, int error) {
  throw FileError(path.string(),
                  "Could not " + what + " the file '" + path.string() + "': " + std::strerror(error) + ".",
                  error);
}

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kTemporaryLetters = 12;

// One write may take only part of the bytes or be interrupted by a signal, so the loop continues
// from what was written. On failure the temporary file is removed, but the error names the target.
// errno is saved first because unlink can change it.
void WriteAll(int fd, std::span<const uint8_t> content, const fs::path& path, const fs::path& temporary) {
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t result = ::write(fd, content.data() + written, content.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(path, "write", error);
    }
    written += static_cast<size_t>(result);
  }
}

// A name that no listing of the vault or the application folder takes for one of its files.
fs::path TemporaryPathFor(const fs::path& path) {
  // A target "a.bin" gives ".a.bin." plus twelve random letters plus ".tmp". The file lies in the
  // target's folder because rename cannot move it between file systems.
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += Crypto::CryptoUtils::GetRandomLowercaseLetters(kTemporaryLetters);
  name += kTemporarySuffix;
  return path.parent_path() / name;
}

[[noreturn]] void FailNotRegular(const fs::path& path) {
  throw FileError(path.string(), "Could not read the file '" + path.string() + "': it is not a regular file.",
                  0);
}

void Reach(std::string_view step) {
  if (!step.empty()) FileSteps::Reach(step);
}

}  // namespace

Bytes DurableFiles::ReadRegularFile(const fs::path& path, std::uintmax_t maxBytes,
                                    std::string_view limitHolder) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0) Fail(path, "read", errno);
  Bytes content;
  ReadOpenRegularFile(file.Get(), content, maxBytes, limitHolder, [&] { return path; });
  return content;
}

void DurableFiles::ReadRegularFileAt(int folder, const std::string& name, Bytes& content,
                                     std::uintmax_t maxBytes, std::string_view limitHolder,
                                     const std::function<std::filesystem::path()>& shownPath) {
  FileDescriptor file(
      ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (file.Get() < 0) {
    // Read before the path is made, which may change it.
    const int error = errno;
    // With O_NOFOLLOW, a link in the last part of the path gives ELOOP and is refused as not
    // regular. ReadRegularFile has no such flag and follows links.
    if (error == ELOOP) FailNotRegular(shownPath());
    Fail(shownPath(), "read", error);
  }
  ReadOpenRegularFile(file.Get(), content, maxBytes, limitHolder, shownPath);
}

// The content buffer belongs to the caller and is overwritten. If this throws, it may be left
// resized and partly filled.
void DurableFiles::ReadOpenRegularFile(int file, Bytes& content, std::uintmax_t maxBytes,
                                       std::string_view limitHolder,
                                       const std::function<std::filesystem::path()>& shownPath) {
  struct stat status {};
  const auto fail = [&] {
    const int error = errno;
    Fail(shownPath(), "read", error);
  };
  if (::fstat(file, &status) != 0) fail();
  if (!S_ISREG(status.st_mode)) FailNotRegular(shownPath());
  const auto tooLarge = [&] {
    const std::string path = shownPath().string();
    throw FileError(path,
                    "Could not read the file '" + path + "': it is larger than the " +
                        std::to_string(maxBytes) + " bytes that " + std::string(limitHolder) + " may hold.",
                    0);
  };
  // Checked before the buffer is sized, so a file over the limit causes no large allocation.
  if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) tooLarge();
  // One byte beyond the size lets the read that meets the end need no second allocation.
  content.resize(static_cast<size_t>(status.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    // One byte of room beyond the bound shows a file that grew past it while being read.
    if (filled == content.size()) {
      if (content.size() > maxBytes) tooLarge();
      // With a limit of 1000, a file of 100 bytes starts with 101 bytes of room. If it grows and
      // fills them, the room becomes 1001, not 4096; once that is full too, the limit is exceeded.
      content.resize(std::min<size_t>(std::max<size_t>(content.size() * 2, 4096), maxBytes + 1));
    }
    const ssize_t result = ::read(file, content.data() + filled, content.size() - filled);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) fail();
    if (result == 0) break;
    filled += static_cast<size_t>(result);
  }
  if (filled > maxBytes) tooLarge();
  content.resize(filled);
}

fs::path DurableFiles::WriteTemporaryFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary = TemporaryPathFor(path);
  // The mode is given at creation, so the file is never readable by others, whatever the umask.
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (file.Get() < 0) Fail(path, "write", errno);
  WriteAll(file.Get(), content, path, temporary);
  // close runs only after a successful fsync, and its result counts because some write errors
  // first appear there.
  if (::fsync(file.Get()) != 0 || file.Close() != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "write", error);
  }
  return temporary;
}

void DurableFiles::ReplaceFile(const fs::path& path, std::span<const uint8_t> content,
                               const ReplaceSteps& steps) {
  // The content is synced before the rename. In the other order, a power loss could leave the
  // target's name on incomplete content.
  const fs::path temporary = WriteTemporaryFile(path, content);
  Reach(steps.written);
  // rename replaces whatever entry has the name, a link included, and never writes through it.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "write", error);
  }
  Reach(steps.renamed);
  // A bare file name has an empty parent path, which cannot be opened, so the current folder
  // stands in for it.
  SyncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  Reach(steps.folderSynced);
}

void DurableFiles::SyncFolder(const fs::path& folder) {
  FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Failures are ignored here: in ReplaceFile the new content already has its name by now.
  if (descriptor.Get() >= 0) ::fsync(descriptor.Get());
}

bool DurableFiles::IsTemporaryFileName(std::string_view name, std::string_view forTarget) {
  // The tail is the dot, twelve letters and ".tmp", 17 characters. The shortest accepted name has
  // 19: the leading dot, one character of the target's name and the tail.
  constexpr size_t kTail = 1 + kTemporaryLetters + kTemporarySuffix.size();
  if (name.size() < 2 + kTail || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view letters = name.substr(name.size() - kTail + 1, kTemporaryLetters);
  const bool shaped =
      name[name.size() - kTail] == '.' &&
      std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return shaped && (forTarget.empty() || name.substr(1, name.size() - 1 - kTail) == forTarget);
}

void DurableFiles::CreateFolders(const fs::path& folder) {
  fs::path reached;
  for (const fs::path& part : folder) {
    // For "a/b/c" this tries "a", "a/b" and "a/b/c" in turn, since mkdir makes only the last part
    // of a path. New folders are open to their owner alone.
    reached /= part;
    if (::mkdir(reached.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat status {};
    // An existing folder is accepted, also when another process has just made it. stat follows
    // links, so a link to a folder counts as one.
    if (error == EEXIST && ::stat(reached.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
    throw FileError(reached.string(),
                    "The folder '" + reached.string() + "' could not be created: " +
                        (error == EEXIST ? std::string("something that is not a folder has its name")
                                         : std::string(std::strerror(error))) +
                        ".",
                    error);
  }
}

}  // namespace Vorkel::Common::Utils
