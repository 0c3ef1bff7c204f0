#include "app/settings/BackupService.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <QCollator>
#include <QDir>
#include <QString>

#include "common/crypto/RandomValues.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/SymmetricCiphertexts.pb.h"
#include "proto/TavriEnvelope.pb.h"
#include "vault/FileSteps.h"
#include "vault/SearchIndex.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"
#include "vault/VaultNames.h"
#include "vault/VaultStaging.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
namespace Client = Tavri::App::PasswordManager::Client;
using Client::FileSteps;
using Client::VaultFiles;
using Client::VaultLock;

constexpr char LineBreak = '\n';

std::vector<std::string> SplitFolders(const std::optional<std::string>& list) {
  std::vector<std::string> pieces;
  if (!list) return pieces;
  std::string::size_type start = 0;
  for (auto found = list->find(Settings::FolderSeparator); found != std::string::npos;
       found = list->find(Settings::FolderSeparator, start)) {
    pieces.push_back(list->substr(start, found - start));
    start = found + 1;
  }
  pieces.push_back(list->substr(start));
  return pieces;
}

std::string JoinFolders(const std::vector<std::string>& folders) {
  std::string list;
  for (std::size_t index = 0; index < folders.size(); ++index) {
    if (index > 0) list += Settings::FolderSeparator;
    list += folders[index];
  }
  return list;
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

bool IsFolder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Symbolic links resolved, so that two spellings of one folder compare equal; no trailing separator.
fs::path ResolvedFolder(const fs::path& path) {
  std::error_code failed;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path), failed);
  if (failed) resolved = fs::absolute(path).lexically_normal();
  if (resolved.filename().empty() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

bool IsSameOrInside(const fs::path& candidate, const fs::path& folder) {
  const fs::path relative = candidate.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

constexpr std::string_view BackupStagingPrefix = ".tavri-backup-";

// The file must be one that a copy of the folder takes and the vault opens: a regular file, not a link.
void RequireRegularFile(const fs::path& file) {
  std::error_code error;
  if (fs::symlink_status(file, error).type() != fs::file_type::regular) {
    throw Client::VaultFileError(file.string(), "the file \"" + file.string() + "\" is not a regular file");
  }
}

// Why the folder is not a complete backup of a vault folder, or none when it is: a backup that holds item
// files must hold the folder-key file, and every item file and the key file must be regular files that parse
// as the vault's records. A backup with no vault files at all has nothing wrong in it (PerformRestore refuses
// it by its file patterns). Other entries are not looked at: backup and restore leave out whatever is no
// regular file or folder, and copy the rest whatever its size (VaultFiles::CopyFolder).
std::optional<std::string> IncompleteBackupReason(const fs::path& folder) {
  if (folder.filename().string().starts_with(BackupStagingPrefix)) {
    return "it is a backup that was never finished";
  }
  try {
    const auto items = VaultFiles::ListItemFiles(folder);
    const fs::path keyFile = folder / Client::VaultNames::kFolderKeyFileName;
    std::error_code error;
    if (fs::exists(fs::symlink_status(keyFile, error))) {
      RequireRegularFile(keyFile);
      const auto envelope =
          Vorkel::Common::Proto::Create<Tavri::Proto::TavriEnvelope>(VaultFiles::ReadWholeFile(keyFile));
      if (envelope.ByteSizeLong() == 0) return "the folder key file \"" + keyFile.string() + "\" is empty";
    } else if (!items.empty()) {
      return "the folder key file \"" + keyFile.string() + "\" is missing, but the backup holds " +
             std::to_string(items.size()) + " item files";
    }
    for (const auto& item : items) {
      RequireRegularFile(item);
      try {
        const auto record = Vorkel::Common::Proto::Create<Vorkel::Common::Proto::SymEncryptedBytes>(
            VaultFiles::ReadWholeFile(item));
        if (record.bytes().empty()) return "the item file \"" + item.string() + "\" holds no encrypted item";
      } catch (const Client::VaultFileError&) {
        throw;
      } catch (const std::exception& failure) {
        return "the item file \"" + item.string() + "\" is damaged (" + failure.what() + ")";
      }
    }
    if (fs::exists(fs::symlink_status(folder / Client::VaultStaging::kIncompleteMarker, error))) {
      return "it is marked as unfinished";
    }
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return std::nullopt;
}

// Holds the lock file inside an unfinished backup while it is written, so that another process backing up
// into the same folder leaves it alone.
class StagingLock {
 public:
  explicit StagingLock(const fs::path& staging)
      : fd_(::open((staging / VaultLock::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      throw std::system_error(errno, std::generic_category(), "could not lock " + staging.string());
    }
  }
  ~StagingLock() { ::close(fd_); }
  StagingLock(const StagingLock&) = delete;
  StagingLock& operator=(const StagingLock&) = delete;

  // Whether a process is writing the unfinished backup now.
  static bool IsHeld(const fs::path& staging) {
    const int fd = ::open((staging / VaultLock::kLockFileName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }

 private:
  int fd_;
};

// A backup that a crash or a failure cut short never got its stamp: what is left of it is removed at the next
// backup into the same folder, unless a process is still writing it.
void RemoveUnfinishedBackups(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> unfinished;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code typeError;
    if (entry->path().filename().string().starts_with(BackupStagingPrefix) &&
        entry->symlink_status(typeError).type() == fs::file_type::directory &&
        !StagingLock::IsHeld(entry->path())) {
      unfinished.push_back(entry->path());
    }
  }
  for (const auto& path : unfinished) fs::remove_all(path, error);
}

// Copied into a hidden folder of the destination, synced, and given its stamp by one rename only when whole.
void CopyIntoBackup(const fs::path& data, const fs::path& folder, const fs::path& destination) {
  RemoveUnfinishedBackups(folder);
  const fs::path staging =
      folder / (std::string(BackupStagingPrefix) + destination.filename().string() + "-" +
                Vorkel::Common::Crypto::CryptoUtils::GetRandomLowercaseLetters(12));
  try {
    if (::mkdir(staging.c_str(), 0700) != 0) {
      throw std::system_error(errno, std::generic_category(), "could not create " + staging.string());
    }
    const StagingLock lock(staging);
    VaultFiles::CopyFolder(data, staging,
                           {std::string(VaultLock::kLockFileName), Client::VaultStaging::kIncompleteMarker});
    FileSteps::Reach("backup.copied");
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "could not name the copy " + destination.string());
    }
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    throw;
  }
  FileSteps::Reach("backup.renamed");
  VaultFiles::SyncFolder(folder);
}

}  // namespace

BackupService::BackupService(QStringList restoreFilePatterns, LocalClock localNow)
    : restoreFilePatterns_(std::move(restoreFilePatterns)), localNow_(std::move(localNow)) {
  // QDir matches every file when it has no name filter at all.
  if (restoreFilePatterns_.isEmpty()) {
    throw std::invalid_argument("A backup needs at least one file pattern that marks it as a vault folder.");
  }
}

std::vector<BackupOption> BackupService::GetBackupOptions(const Settings* settings) {
  std::vector<BackupOption> rows;
  if (settings == nullptr) return rows;
  const std::vector<std::string> selected = SplitFolders(settings->SelectedBackupFolders());
  for (auto& folder : SplitFolders(settings->BackupFolders())) {
    BackupOption row;
    row.IsSelected = std::find(selected.begin(), selected.end(), folder) != selected.end();
    row.BackupFolder = std::move(folder);
    rows.push_back(std::move(row));
  }
  return rows;
}

void BackupService::SetBackupOptions(Settings& settings, const std::vector<BackupOption>& rows) {
  std::vector<std::string> all;
  std::vector<std::string> selected;
  for (const auto& row : rows) {
    all.push_back(row.BackupFolder.value_or(""));
    if (row.IsSelected) selected.push_back(row.BackupFolder.value_or(""));
  }
  settings.SetBackupFolders(JoinFolders(all));
  settings.SetSelectedBackupFolders(JoinFolders(selected));
}

void BackupService::PerformBackupToAllDestinations(const Settings& settings,
                                                   std::vector<BackupOption>& rows) const {
  for (auto& row : rows) row.ResultMessage = "";
  const std::string stamp = localNow_().toString(QString::fromLatin1(StampFormat)).toStdString();
  for (auto& row : rows) {
    if (row.IsSelected) PerformBackup(settings, row, stamp);
  }
}

void BackupService::PerformBackup(const Settings& settings, BackupOption& row, const std::string& stamp) {
  row.IsError = true;
  const std::string folder = row.BackupFolder.value_or("");
  if (!IsFolder(folder)) {
    row.ResultMessage =
        std::string(MissingBackupFolderText) + folder + std::string(MissingBackupFolderClosingText);
    return;
  }
  const std::string dataPath = settings.DataPath().value_or("");
  if (const auto refusal = VaultFiles::DataFolderRefusal(dataPath); refusal && !IsBlank(dataPath)) {
    row.ResultMessage = *refusal;
    return;
  }
  // A backup inside the data folder would be copied into every later backup and deleted by every restore.
  if (!IsBlank(dataPath) && IsSameOrInside(ResolvedFolder(folder), ResolvedFolder(dataPath))) {
    row.ResultMessage = std::string(BackupInsideDataFolderText) + folder + std::string(ClosingText);
    return;
  }
  const std::string destination = (fs::path(folder) / stamp).string();
  if (Exists(destination)) {
    row.ResultMessage = std::string(DestinationExistsText) + destination + std::string(ClosingText);
    return;
  }
  try {
    // The data folder is held while it is copied, so that no other process changes it half-way.
    const auto lock = VaultLock::Acquire(dataPath);
    CopyIntoBackup(lock->Folder(), folder, destination);
  } catch (const std::exception& failure) {
    row.ResultMessage =
        std::string(BackupFailedText) + destination + std::string(BackupFailedReasonText) + failure.what();
    return;
  }
  row.IsError = false;
  row.ResultMessage = std::string(BackupSucceededText) + destination + std::string(ClosingText);
}

BackupResults BackupService::GetBackupResults(const std::vector<BackupOption>& rows) {
  int succeeded = 0;
  int failed = 0;
  std::string report = std::string(ReportHeading) + LineBreak;
  for (const auto& row : rows) {
    if (!row.IsSelected) continue;
    (row.IsError ? failed : succeeded)++;
    const QString message = QString::fromStdString(row.ResultMessage.value_or("")).toHtmlEscaped();
    report += std::string(ReportRowPrefix) +
              std::string(row.IsError ? ReportFailureMark : ReportSuccessMark) + message.toStdString() +
              std::string(ReportRowSuffix) + LineBreak;
  }
  report += std::string(ReportClosing) + LineBreak;
  std::string_view status = NoneSucceededStatus;
  if (succeeded > 0) status = failed > 0 ? PartlyFailedStatus : AllSucceededStatus;
  return {std::string(status), std::move(report)};
}

std::vector<BackupOption> BackupService::GetRestoreOptions(const Settings* settings) {
  std::vector<BackupOption> options;
  for (const auto& row : GetBackupOptions(settings)) {
    const fs::path folder = row.BackupFolder.value_or("");
    if (!IsFolder(folder)) continue;
    // A backup folder that cannot be listed offers nothing; unfinished (hidden) and incomplete backups are
    // not offered.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      std::error_code ignored;
      const std::string name = entry->path().filename().string();
      if (!entry->is_directory(ignored) || name.starts_with(".")) continue;
      // The page and the restore take a backup's path as text: a name that is no UTF-8 could be neither shown
      // nor found again.
      if (!Client::SearchIndex::IsValidUtf8(name)) continue;
      if (IncompleteBackupReason(entry->path())) continue;
      options.push_back({entry->path().string(), false, false, std::nullopt});
    }
  }
  const QCollator collator;
  std::stable_sort(options.begin(), options.end(), [&collator](const BackupOption& a, const BackupOption& b) {
    return collator.compare(QString::fromStdString(*a.BackupFolder),
                            QString::fromStdString(*b.BackupFolder)) < 0;
  });
  return options;
}

std::string BackupService::PerformRestore(const Settings& settings, const std::string& folder) const {
  if (!IsFolder(folder)) return std::string(MissingRestoreFolderText) + folder + std::string(ClosingText);
  QDir backup(QString::fromStdString(folder));
  backup.setNameFilters(restoreFilePatterns_);
  backup.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
  if (backup.entryList().isEmpty()) return std::string(NoVaultFilesText) + folder + std::string(ClosingText);

  const std::string dataPath = settings.DataPath().value_or("");
  if (IsBlank(dataPath)) return std::string(NoDataFolderText);
  if (const auto refusal = VaultFiles::DataFolderRefusal(dataPath)) return *refusal;
  const fs::path source = ResolvedFolder(folder);
  const fs::path data = ResolvedFolder(dataPath);
  // Replacing the data folder would delete a source inside it, and a source holding it would be copied into
  // itself.
  if (IsSameOrInside(source, data) || IsSameOrInside(data, source)) {
    return std::string(OverlappingRestoreText) + folder + std::string(ClosingText);
  }
  if (const auto reason = IncompleteBackupReason(source)) {
    return std::string(IncompleteBackupText) + folder + std::string(IncompleteBackupReasonText) + *reason +
           ".";
  }
  try {
    // A missing data folder is made first, so that it can be held and swapped like any other.
    if (!Exists(data)) VaultFiles::CreateFolders(data);
    Client::VaultStaging staging(data, source);
    staging.Commit();
  } catch (const std::exception& failure) {
    return std::string(RestoreFailedText) + failure.what();
  }
  return {};
}

}  // namespace Tavri::App::PasswordManager::Components
