/*
 * Copies the data folder into time-stamped backup folders and puts a chosen backup back in its
 * place. The folder list is kept in the settings as separator-joined text: GetBackupOptions turns
 * it into rows, SetBackupOptions writes edited rows back, and PerformBackupToAllDestinations
 * leaves each outcome in its row for GetBackupResults to report. GetRestoreOptions lists the
 * subfolders of the same folders, and PerformRestore takes the path of one backup. Paths are
 * resolved before they are compared, so that a backup inside the data folder and an overlapping
 * restore are refused. A failed copy comes back as text, in the row or as the return value.
 */
#include "app/BackupService.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <QCollator>
#include <QDir>
#include <QString>
#include <QUuid>

#include "common/crypto/FileUtils.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

namespace fs = std::filesystem;
using Vorkel::Common::Utils::FileUtils;

constexpr char LineBreak = '\n';

// An unset list gives no pieces, but a list that is set gives at least one: empty text yields one
// empty piece, and a trailing separator yields an empty last piece.
std::vector<std::string> SplitFolders(const std::optional<std::string>& list) {
  std::vector<std::string> pieces;
  if (!list) return pieces;
  std::string::size_type start = 0;
  for (auto found = list->find(Settings::FolderSeparator); found != std::string::npos;
       found = list->find(Settings::FolderSeparator, start)) {
    pieces.push_back(list->substr(start, found - start));
    start = found + 1;
  }
  // The text after the last separator, or the whole list when it holds no separator.
  pieces.push_back(list->substr(start));
  return pieces;
}

// The reverse of SplitFolders for a list with at least one folder. Entries are joined as they are,
// with no escaping of the separator.
std::string JoinFolders(const std::vector<std::string>& folders) {
  std::string list;
  for (std::size_t index = 0; index < folders.size(); ++index) {
    if (index > 0) list += Settings::FolderSeparator;
    list += folders[index];
  }
  return list;
}

// Empty text counts as blank, because all_of holds for an empty range. The unsigned char parameter
// matters: isspace is undefined for the negative values that plain char can give for non-ASCII
// bytes.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Follows symbolic links. A path that cannot be examined counts as no folder instead of raising an
// exception.
bool IsFolder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// Looks at the entry itself and not at a link's target, so a dangling symbolic link still counts
// as taken and nothing is placed over it.
bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Symbolic links resolved, so that two spellings of one folder compare equal; no trailing separator.
fs::path ResolvedFolder(const fs::path& path) {
  std::error_code failed;
  // Only the part of the path that exists can have its links resolved; weakly_canonical normalizes
  // the rest by text, so a data folder that is not there yet still gets a usable path.
  fs::path resolved = fs::weakly_canonical(fs::absolute(path), failed);
  if (failed) resolved = fs::absolute(path).lexically_normal();
  // "/data/" has an empty last component and becomes "/data". The root "/" has no relative part
  // and stays as it is.
  if (resolved.filename().empty() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

// Expects both paths from ResolvedFolder, because the comparison is by text alone. It works by
// component, not by prefix: against "/data", "/data/x" gives "x" and "/data" gives ".", which both
// count, while "/data2" gives "../data2", which does not. An empty result means that no relative
// path exists.
bool IsSameOrInside(const fs::path& candidate, const fs::path& folder) {
  const fs::path relative = candidate.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Picks an unused name in the same parent folder: "/home/vault" with ".restoring-" becomes
// "/home/vault.restoring-" plus 32 hexadecimal digits. The folder must have no trailing separator,
// or its filename would be empty and the new name would land inside it.
fs::path UniqueSibling(const fs::path& folder, std::string_view purpose) {
  fs::path sibling;
  do {
    const std::string suffix = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    sibling = folder.parent_path() / (folder.filename().string() + std::string(purpose) + suffix);
  } while (Exists(sibling));
  return sibling;
}

// Meant for clean-up while another exception is on its way: a failed removal must not replace the
// error that the user needs to see.
void RemoveQuietly(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// The copy lands beside the data folder, on the same file system, so that putting it in place is a rename.
void ReplaceWithCopy(const fs::path& source, const fs::path& data) {
  // The slow copy, the step most likely to fail, runs while the current data is still untouched.
  // Only renames follow it.
  const fs::path staging = UniqueSibling(data, ".restoring-");
  try {
    FileUtils::CopyDirectory(source, staging, true);
  } catch (...) {
    RemoveQuietly(staging);
    throw;
  }
  // Without a current data folder there is nothing to move aside, and one rename finishes the
  // restore.
  if (!Exists(data)) {
    try {
      fs::rename(staging, data);
    } catch (...) {
      RemoveQuietly(staging);
      throw;
    }
    return;
  }
  // A folder cannot be renamed over one that has content, so the current data first moves aside
  // under a name of its own. It is deleted only after the new data is in place.
  const fs::path previous = UniqueSibling(data, ".replaced-");
  try {
    fs::rename(data, previous);
  } catch (...) {
    // The data folder has not moved at this point, so dropping the staged copy restores the
    // starting state.
    RemoveQuietly(staging);
    throw;
  }
  try {
    fs::rename(staging, data);
  } catch (const std::exception& failure) {
    // The data folder's name is vacant now, so the old data is moved back. The error code overload
    // keeps the first failure available for the message.
    std::error_code notBack;
    fs::rename(previous, data, notBack);
    RemoveQuietly(staging);
    if (notBack) {
      // The old data could not return to its place, so the message must name the folder that holds
      // it; the user has no other way to find it.
      throw std::runtime_error(std::string(failure.what()) + "; the previous data is kept in \"" +
                               previous.string() + "\"");
    }
    throw;
  }
  // The restore is complete: a leftover of the replaced data beside the new one does no harm.
  RemoveQuietly(previous);
}

}  // namespace

// The check reads the member and not the parameter, which has already been moved from.
BackupService::BackupService(QStringList restoreFilePatterns, LocalClock localNow)
    : restoreFilePatterns_(std::move(restoreFilePatterns)), localNow_(std::move(localNow)) {
  // QDir matches every file when it has no name filter at all.
  if (restoreFilePatterns_.isEmpty()) {
    throw std::invalid_argument("A backup needs at least one file pattern that marks it as a vault folder.");
  }
}

// A row is selected when its text equals an entry of the selected list exactly; two spellings of
// one folder do not match. A selected folder that is absent from the full list gets no row.
std::vector<BackupOption> BackupService::GetBackupOptions(const Settings* settings) {
  std::vector<BackupOption> rows;
  if (settings == nullptr) return rows;
  const std::vector<std::string> selected = SplitFolders(settings->SelectedBackupFolders());
  for (auto& folder : SplitFolders(settings->BackupFolders())) {
    BackupOption row;
    // The lookup must come before the next line, which moves the text out of the loop variable.
    row.IsSelected = std::find(selected.begin(), selected.end(), folder) != selected.end();
    row.BackupFolder = std::move(folder);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Overwrites both lists. Selection is stored by folder text, so if two rows name the same folder
// and one is selected, both come back selected.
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

// The clock is read once, so all destinations of one run get a subfolder of the same name. One
// failed destination does not stop the others.
void BackupService::PerformBackupToAllDestinations(const Settings& settings,
                                                   std::vector<BackupOption>& rows) const {
  // Clears unselected rows too, so that no message of an earlier run stays on show.
  for (auto& row : rows) row.ResultMessage = "";
  const std::string stamp = localNow_().toString(QString::fromLatin1(StampFormat)).toStdString();
  for (auto& row : rows) {
    if (row.IsSelected) PerformBackup(settings, row, stamp);
  }
}

void BackupService::PerformBackup(const Settings& settings, BackupOption& row, const std::string& stamp) {
  // Failure is assumed until the copy has finished, so each early return needs to set only its
  // message.
  row.IsError = true;
  const std::string folder = row.BackupFolder.value_or("");
  if (!IsFolder(folder)) {
    row.ResultMessage =
        std::string(MissingBackupFolderText) + folder + std::string(MissingBackupFolderClosingText);
    return;
  }
  const std::string dataPath = settings.DataPath().value_or("");
  // A backup inside the data folder would be copied into every later backup and deleted by every restore.
  if (!IsBlank(dataPath) && IsSameOrInside(ResolvedFolder(folder), ResolvedFolder(dataPath))) {
    row.ResultMessage = std::string(BackupInsideDataFolderText) + folder + std::string(ClosingText);
    return;
  }
  const std::string destination = (fs::path(folder) / stamp).string();
  // Existing content is never merged with or overwritten; a second backup under the same stamp is
  // refused.
  if (Exists(destination)) {
    row.ResultMessage = std::string(DestinationExistsText) + destination + std::string(ClosingText);
    return;
  }
  try {
    FileUtils::CopyDirectory(dataPath, destination, true);
  } catch (const std::exception& failure) {
    row.ResultMessage =
        std::string(BackupFailedText) + destination + std::string(BackupFailedReasonText) + failure.what();
    return;
  }
  row.IsError = false;
  row.ResultMessage = std::string(BackupSucceededText) + destination + std::string(ClosingText);
}

// Reports selected rows only. The status depends on both counts: 2 successes and 1 failure give
// the partly failed text, 3 and 0 the all succeeded text, 0 and 3 the none succeeded text. With no
// row selected the status is also the none succeeded one.
BackupResults BackupService::GetBackupResults(const std::vector<BackupOption>& rows) {
  int succeeded = 0;
  int failed = 0;
  std::string report = std::string(ReportHeading) + LineBreak;
  for (const auto& row : rows) {
    if (!row.IsSelected) continue;
    (row.IsError ? failed : succeeded)++;
    // Messages hold folder names and system error texts, so they are escaped before they join the
    // markup: "a<b" becomes "a&lt;b".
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

// Offers the direct subfolders of every configured backup folder, selected or not. Backup folders
// that are missing, such as an unplugged drive, are skipped.
std::vector<BackupOption> BackupService::GetRestoreOptions(const Settings* settings) {
  std::vector<BackupOption> options;
  for (const auto& row : GetBackupOptions(settings)) {
    const fs::path folder = row.BackupFolder.value_or("");
    if (!IsFolder(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::error_code ignored;
      if (entry.is_directory(ignored)) options.push_back({entry.path().string(), false, false, std::nullopt});
    }
  }
  const QCollator collator;
  std::stable_sort(options.begin(), options.end(), [&collator](const BackupOption& a, const BackupOption& b) {
    // Each option was given a path above, so the dereference is valid. The collator orders names
    // by the user's locale rather than by byte value.
    return collator.compare(QString::fromStdString(*a.BackupFolder),
                            QString::fromStdString(*b.BackupFolder)) < 0;
  });
  return options;
}

// Returns empty text on success and otherwise the reason. The checks all come before
// ReplaceWithCopy, so a refused restore changes nothing on disk.
std::string BackupService::PerformRestore(const Settings& settings, const std::string& folder) const {
  if (!IsFolder(folder)) return std::string(MissingRestoreFolderText) + folder + std::string(ClosingText);
  QDir backup(QString::fromStdString(folder));
  backup.setNameFilters(restoreFilePatterns_);
  // Only files directly in the folder count, hidden ones included, and the patterns match
  // case-sensitively. One match is enough.
  backup.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
  if (backup.entryList().isEmpty()) return std::string(NoVaultFilesText) + folder + std::string(ClosingText);

  const std::string dataPath = settings.DataPath().value_or("");
  if (IsBlank(dataPath)) return std::string(NoDataFolderText);
  // Both sides are resolved, so that a symbolic link cannot hide an overlap from the comparison
  // below.
  const fs::path source = ResolvedFolder(folder);
  const fs::path data = ResolvedFolder(dataPath);
  // Replacing the data folder would delete a source inside it, and a source holding it would be copied into
  // itself.
  if (IsSameOrInside(source, data) || IsSameOrInside(data, source)) {
    return std::string(OverlappingRestoreText) + folder + std::string(ClosingText);
  }
  try {
    ReplaceWithCopy(source, data);
  } catch (const std::exception& failure) {
    return std::string(RestoreFailedText) + failure.what();
  }
  return {};
}

}  // namespace Tavri::App::PasswordManager::Components
