/*
 * Reads, creates, replaces, lists and copies the files of a vault folder, and decides whether a
 * folder may hold a vault at all. Reading and replacing go through DurableFiles, with its errors
 * turned into VaultFileError; copying, listing and the no-replace create make system calls here
 * and throw that type themselves. New content is synced before the folder that names it, so a
 * finished create or copy survives a crash. The check of the data folder changes nothing on disk
 * and returns its refusal as text instead of throwing.
 */
#include "vault/VaultFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "common/crypto/DurableFiles.h"
#include "common/crypto/FileDescriptor.h"
#include "vault/FileSteps.h"
#include "vault/ItemId.h"
#include "vault/VaultFileError.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

namespace fs = std::filesystem;

using Vorkel::Common::Utils::DurableFiles;
using Vorkel::Common::Utils::FileDescriptor;
using Vorkel::Common::Utils::FileError;

// The shared file layer's errors as the vault's, same message.
template <typename Operation>
auto AsVaultFileError(Operation operation) {
  // A void operation works too, and exceptions other than FileError pass through unchanged.
  try {
    return operation();
  } catch (const FileError& error) {
    throw VaultFileError(error.Path(), error.what());
  }
}

// The error number is a parameter because clean-up calls made before this one, such as unlink, may
// overwrite errno.
[[noreturn]] void Fail(const fs::path& path, const std::string& what, int error) {
  throw VaultFileError(path.string(), "Could not " + what + " the file '" + path.string() +
                                          "': " + std::strerror(error) + ".");
}

// write may take only part of the data, so the loop goes on from where it stopped: if 300,000 of
// 1,048,576 bytes are taken, the next call offers the other 748,576. On failure the unfinished
// file at temporary is removed, while the message names path; CopyFile passes its target as both.
void WriteAll(int fd, const uint8_t* data, size_t size, const fs::path& path, const fs::path& temporary) {
  size_t written = 0;
  while (written < size) {
    const ssize_t result = ::write(fd, data + written, size - written);
    // A signal that arrives before any byte is written is no failure; the same range is offered
    // again.
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      Fail(path, "write", error);
    }
    written += static_cast<size_t>(result);
  }
}

[[noreturn]] void FailTooLarge(const fs::path& path) {
  throw VaultFileError(path.string(),
                       "Could not read the file '" + path.string() + "': it is larger than the " +
                           std::to_string(VaultFiles::kMaxFileSize) + " bytes that a vault file may hold.");
}

[[noreturn]] void FailNotRegular(const fs::path& path, const std::string& what) {
  throw VaultFileError(path.string(),
                       "Could not " + what + " the file '" + path.string() + "': it is not a regular file.");
}

// Large enough that a big file takes few system calls, small enough that its size is all a copy holds.
constexpr size_t kCopyBufferSize = 1024 * 1024;

// Streams the file into a new private file; false when the entry is no regular file (any more) and is not a
// vault file, so that it is left out like any such entry. A vault file beyond the size that opening it
// allows is refused, here as there.
bool CopyFile(const fs::path& source, const fs::path& target, bool isVaultFile) {
  // O_NOFOLLOW and O_NONBLOCK: an entry that became a link or a FIFO since it was listed is neither followed
  // nor waited on.
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  // With O_NOFOLLOW, open reports a symbolic link as ELOOP. For a vault file this falls through to
  // the failure below.
  if (in.Get() < 0 && errno == ELOOP && !isVaultFile) return false;
  if (in.Get() < 0) Fail(source, "copy", errno);
  struct stat status {};
  // The checks look at the opened descriptor and not at the name, so they hold for the very file
  // that is read, even if the name is given to another file meanwhile.
  if (::fstat(in.Get(), &status) != 0) Fail(source, "copy", errno);
  if (!S_ISREG(status.st_mode)) {
    if (isVaultFile) FailNotRegular(source, "copy");
    return false;
  }
  if (isVaultFile && static_cast<std::uintmax_t>(status.st_size) > VaultFiles::kMaxFileSize) {
    FailTooLarge(source);
  }
  // O_EXCL makes a target that already exists an error, so a copy does not overwrite a file. Mode
  // 0600 keeps the copy private whatever the mode of the source.
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.Get() < 0) Fail(target, "create", errno);
  std::vector<uint8_t> buffer(kCopyBufferSize);
  std::uintmax_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(source, "copy", errno);
    if (got == 0) break;
    copied += static_cast<std::uintmax_t>(got);
    // The size is counted again while reading, because the file may grow after the check of its
    // status.
    if (isVaultFile && copied > VaultFiles::kMaxFileSize) FailTooLarge(source);
    WriteAll(out.Get(), buffer.data(), static_cast<size_t>(got), target, target);
  }
  FileSteps::Reach("copy.file-written");
  // Some file systems report a failed write only at fsync or close, so the copy counts as done
  // only when both succeed.
  if (::fsync(out.Get()) != 0 || out.Close() != 0) Fail(target, "write", errno);
  FileSteps::Reach("copy.file-synced");
  return true;
}

// Copies one folder level and calls itself for subfolders. The names in skip are left out at every
// level, but the stricter rules for vault files hold only at the top level, where the vault keeps
// them.
void CopyTree(const fs::path& source, const fs::path& destination, const std::vector<std::string>& skip,
              bool isTopLevel) {
  // A destination that exists already is accepted, and its mode is left as it is.
  if (::mkdir(destination.c_str(), 0700) != 0 && errno != EEXIST) Fail(destination, "create", errno);
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  // The iterator becomes the end iterator when opening or advancing fails, so the error has to be
  // checked after the loop; otherwise a listing cut short would pass as a complete one.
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
    // A file in a subfolder that happens to have an item's file name is copied as an ordinary
    // file, without the size limit.
    const bool isVaultFile = isTopLevel && VaultFiles::IsVaultFileName(name);
    std::error_code typeError;
    // symlink_status describes the link itself, so a link to a folder is not descended into, which
    // also keeps link cycles out of the recursion.
    const auto type = entry.symlink_status(typeError).type();
    if (type == fs::file_type::directory && !isVaultFile) {
      CopyTree(entry.path(), destination / name, skip, false);
    } else if (type == fs::file_type::regular) {
      CopyFile(entry.path(), destination / name, isVaultFile);
    } else if (isVaultFile) {
      // Links, FIFOs and other special entries are left out of the copy without an error, but one
      // that bears a vault file's name stops it, as does a folder with such a name.
      FailNotRegular(entry.path(), "copy");
    }
  }
  // The files are synced one by one in CopyFile; this makes their names in the folder durable as
  // well. Subfolders have done the same before their parent gets here.
  VaultFiles::SyncFolder(destination);
}

}  // namespace

Vorkel::Common::Bytes VaultFiles::ReadWholeFile(const fs::path& path) {
  return AsVaultFileError([&] { return DurableFiles::ReadRegularFile(path, kMaxFileSize, "a vault file"); });
}

// Holds the folder open so that ReadFile can look names up relative to the descriptor. The reads
// stay with this folder even if its path is renamed in the meantime.
VaultFiles::OpenFolder::OpenFolder(const fs::path& folder)
    : folder_(folder), descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // The destructor does not run for a constructor that throws, so close is not called with -1.
  if (descriptor_ < 0) {
    const std::string why = std::strerror(errno);
    throw VaultFileError(folder.string(),
                         "Could not open the vault folder '" + folder.string() + "': " + why + ".");
  }
}

VaultFiles::OpenFolder::~OpenFolder() { ::close(descriptor_); }

void VaultFiles::OpenFolder::ReadFile(const std::string& name, Vorkel::Common::Bytes& content) const {
  AsVaultFileError([&] {
    // The full path is passed as a function, so it is put together only if DurableFiles asks for
    // it.
    DurableFiles::ReadRegularFileAt(descriptor_, name, content, kMaxFileSize, "a vault file",
                                    [&] { return folder_ / name; });
  });
}

void VaultFiles::ReplaceFile(const fs::path& path, std::span<const uint8_t> content) {
  AsVaultFileError([&] { DurableFiles::ReplaceFile(path, content); });
}

// Writes the content to a temporary file and then gives it its name in one step, so the name never
// shows a half-written file. If the name is taken, the existing file stays as it is and the call
// fails, unlike ReplaceFile.
void VaultFiles::CreateNewFile(const fs::path& path, std::span<const uint8_t> content) {
  const fs::path temporary =
      AsVaultFileError([&] { return DurableFiles::WriteTemporaryFile(path, content); });
  int result = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails just the same when the name exists.
    result = ::link(temporary.c_str(), path.c_str());
    // After link the file has two names, so the temporary one has to go; a rename leaves nothing
    // behind.
    if (result == 0) ::unlink(temporary.c_str());
  }
  if (result != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(path, "create", error);
  }
  // The new name is durable only once its folder is synced. A bare file name has an empty parent
  // path, which stands for the current folder.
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
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // must be cleared before each call, or a value left from earlier would look like a failed
    // listing.
    errno = 0;
    const dirent* entry = ::readdir(directory.get());
    if (!entry) {
      if (errno != 0) fail(errno);
      break;
    }
    const std::string_view name(entry->d_name);
    if (ItemId::IsItemFileName(name)) {
      names.Add(name);
    } else if (name.ends_with(VaultNames::kItemFileExtension)) {
      // Files with the item extension whose name is not a valid item file name are recorded apart;
      // other entries are ignored.
      names.AddMisnamed(name);
    }
  }
  return names;
}

std::vector<fs::path> VaultFiles::ListItemFiles(const fs::path& folder) {
  const ItemFileNames names = ListItemFileNames(folder);
  // Appending an empty component ends the path in exactly one separator: "/v" and "/v/" both give
  // "/v/".
  const std::string prefix = (folder / "").string();
  std::vector<fs::path> files;
  files.reserve(names.Size());
  for (size_t i = 0; i < names.Size(); ++i) files.emplace_back(prefix + std::string(names[i]));
  return files;
}

void VaultFiles::CopyFolder(const fs::path& source, const fs::path& destination,
                            const std::vector<std::string>& skip) {
  std::error_code error;
  // is_directory follows links, so the source itself may be a link to a folder, although links
  // inside it are not followed.
  if (!fs::is_directory(source, error)) {
    throw VaultFileError(source.string(), "The folder '" + source.string() + "' does not exist.");
  }
  CopyTree(source, destination, skip, true);
}

void VaultFiles::SyncFolder(const fs::path& folder) { DurableFiles::SyncFolder(folder); }

bool VaultFiles::IsTemporaryFileName(const std::string& name) {
  return DurableFiles::IsTemporaryFileName(name);
}

// A clean-up without guarantees: a folder that cannot be opened is passed over, and so is a file
// that cannot be removed.
void VaultFiles::RemoveTemporaryFiles(const fs::path& folder) {
  // readdir and the entry's own type: a path object for each of many item files cost more than the sweep.
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return;
  bool removed = false;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!DurableFiles::IsTemporaryFileName(entry->d_name)) continue;
    struct stat status {};
    // Some file systems do not give the type in the listing (DT_UNKNOWN); only then is the extra
    // fstatat made. Links are not followed, so a link with a temporary file's name stays.
    const bool regular = entry->d_type == DT_REG || (entry->d_type == DT_UNKNOWN &&
                                                     ::fstatat(::dirfd(directory.get()), entry->d_name,
                                                               &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                                     S_ISREG(status.st_mode));
    // The unlinkat call must stand before "|| removed": the other way round, short-circuiting
    // would skip each file after the first one removed.
    if (regular) removed = ::unlinkat(::dirfd(directory.get()), entry->d_name, 0) == 0 || removed;
  }
  if (removed) SyncFolder(folder);
}

bool VaultFiles::IsVaultFileName(std::string_view name) {
  return name == VaultNames::kFolderKeyFileName || ItemId::IsItemFileName(name);
}

void VaultFiles::CreateFolders(const fs::path& folder) {
  AsVaultFileError([&] { DurableFiles::CreateFolders(folder); });
}

namespace {

// The system's own folders, and those whose whole tree is the system's.
constexpr const char* kSystemFolders[] = {"/home", "/media", "/mnt", "/opt",     "/root",   "/run",
                                          "/srv",  "/tmp",   "/var", "/var/tmp", "/var/lib"};
constexpr const char* kSystemTrees[] = {"/bin",   "/boot",   "/dev",  "/etc",  "/lib", "/lib32",
                                        "/lib64", "/libx32", "/proc", "/sbin", "/sys", "/usr"};

// Expects a resolved path without a trailing separator. The first list matches exactly, so "/opt"
// is a system folder and "/opt/vault" is not; a tree matches with all below it. Seen from "/usr",
// "/usr/local" is "local" and "/usr" is ".", both inside, while "/usrdata" is "../usrdata" and so
// outside.
bool IsSystemFolder(const fs::path& resolved) {
  const auto isInTree = [&resolved](const char* tree) {
    const fs::path relative = resolved.lexically_relative(tree);
    return !relative.empty() && *relative.begin() != "..";
  };
  return std::find(std::begin(kSystemFolders), std::end(kSystemFolders), resolved) !=
             std::end(kSystemFolders) ||
         std::any_of(std::begin(kSystemTrees), std::end(kSystemTrees), isInTree);
}

// Takes the home folder from the password database by effective user id, not from the HOME
// variable, which the environment can set to anything.
std::optional<fs::path> HomeFolderOfUser() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16 * 1024);
  // A user without an entry is reported as success with a null result, so both have to be checked.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return fs::path(found->pw_dir).lexically_normal();
}

// A folder that does not exist yet is made inside its nearest existing parent, whose owner can rename or
// replace whatever is made there. Root owns the system's folders, so for root those count as shared too,
// all but its own home.
std::optional<std::string> NewFolderRefusal(const fs::path& resolved, const std::string& named) {
  fs::path parent = resolved;
  struct stat status {};
  // Climbs at least one level and ends at the root at the latest. For "/home/ann/a/b", where only
  // "/home/ann" exists, "/home/ann" is judged.
  do {
    parent = parent.parent_path();
  } while (::stat(parent.c_str(), &status) != 0 && parent != parent.root_path());
  const std::string inside = named + " would be made inside '" + parent.string() + "', ";
  if (status.st_uid != ::geteuid()) {
    return inside + "which belongs to another user (user id " + std::to_string(status.st_uid) +
           "), who could read and replace the vault's files. Choose a folder of your own for the vault.";
  }
  // An ordinary user has been refused above for a parent owned by root, such as "/opt"; root
  // passes that test and is stopped here. When the home folder is unknown the comparison is
  // unequal, so the refusal stands.
  if (::geteuid() == 0 && (parent == parent.root_path() || IsSystemFolder(parent)) &&
      parent != HomeFolderOfUser()) {
    return inside + "a folder of the system. Choose a folder of your own for the vault.";
  }
  return std::nullopt;
}

}  // namespace

// Returns the reason as a sentence for the user, or nothing if there is no objection. The location
// is judged before the owner, because root owns the system's folders and would pass the owner
// check.
std::optional<std::string> VaultFiles::DataFolderRefusal(const fs::path& folder) {
  // No folder at all is refused where it is used, as a folder that does not exist.
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  const fs::path absolute = fs::absolute(folder, error).lexically_normal();
  if (error) return std::nullopt;
  // Resolves links in the part of the path that exists, so a link to "/etc" is judged as "/etc".
  // If that fails, the absolute path is judged as written.
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) resolved = absolute;
  // A trailing separator leaves an empty file name, and "/home/" would not equal "/home" in the
  // list of system folders. The root has no relative path and stays as it is.
  if (resolved.filename().empty() && resolved.has_relative_path()) resolved = resolved.parent_path();
  const std::string named = "The data folder '" + folder.string() + "'";
  if (resolved == resolved.root_path()) {
    return named + " is the root of the file system. Choose a folder of your own for the vault.";
  }
  if (IsSystemFolder(resolved)) {
    return named + " is a folder of the system. Choose a folder of your own for the vault.";
  }
  struct stat status {};
  if (::stat(resolved.c_str(), &status) != 0) {
    // Only a folder that does not exist is judged by its parent; other stat errors give no
    // refusal.
    return errno == ENOENT ? NewFolderRefusal(resolved, named) : std::nullopt;
  }
  // This holds for root too: with effective user id 0, a folder owned by user 1000 is refused.
  if (status.st_uid != ::geteuid()) {
    return named + " belongs to another user (user id " + std::to_string(status.st_uid) +
           "), who could read and replace the vault's files. Choose a folder of your own for the vault.";
  }
  return std::nullopt;
}

}  // namespace Tavri::App::PasswordManager::Client
