#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>
#include <QStringList>

#include "app/settings/BackupOption.h"
#include "app/settings/Settings.h"

namespace Tavri::App::PasswordManager::Components {

// The status and markup report of one backup run, for the backup page's message box.
struct BackupResults {
  std::string Status;
  std::string Report;
};

// Copies the data folder into date-and-time-named folders under the backup folders of the settings, and
// copies one such backup back over the data folder. Everything runs synchronously on the caller's thread.
//
// Both hold the data folder's lock (VaultLock) while they work: a data folder that another process holds is
// neither backed up nor restored. A backup is copied into a hidden folder of its destination, synced, and
// renamed to its stamp only when whole; what a crash leaves of an unfinished one is removed at the next
// backup into that folder and never offered for restore. A restore copies the backup beside the data folder,
// syncs it and swaps it in with one rename (VaultStaging), so that the data folder is always whole, old or
// new.
class BackupService {
 public:
  using LocalClock = std::function<QDateTime()>;

  // Names the backup folder below a backup destination; it sorts by time and is a valid folder name
  // everywhere.
  static constexpr std::string_view StampFormat = "yyyy-MM-dd_HH-mm-ss";

  // Closes the messages that end with a path, so that the path stands out between quotation marks.
  static constexpr std::string_view ClosingText = "\".";
  static constexpr std::string_view MissingBackupFolderText = "The backup folder \"";
  static constexpr std::string_view MissingBackupFolderClosingText = "\" does not exist.";
  static constexpr std::string_view BackupInsideDataFolderText =
      "A backup cannot be kept inside the data folder: \"";
  static constexpr std::string_view DestinationExistsText = "A backup already exists at \"";
  static constexpr std::string_view BackupFailedText = "The backup to \"";
  static constexpr std::string_view BackupFailedReasonText = "\" failed: ";
  static constexpr std::string_view BackupSucceededText = "Backed up to \"";

  static constexpr std::string_view ReportHeading = "<p>Backup results:</p><ul>";
  static constexpr std::string_view ReportRowPrefix = "<li>";
  static constexpr std::string_view ReportSuccessMark = "<b>Done:</b> ";
  static constexpr std::string_view ReportFailureMark = "<b>Failed:</b> ";
  static constexpr std::string_view ReportRowSuffix = "</li>";
  static constexpr std::string_view ReportClosing = "</ul>";

  static constexpr std::string_view AllSucceededStatus = "Backup complete";
  static constexpr std::string_view PartlyFailedStatus = "Backup partly failed";
  static constexpr std::string_view NoneSucceededStatus = "Backup failed";

  static constexpr std::string_view MissingRestoreFolderText = "There is no backup at \"";
  static constexpr std::string_view NoVaultFilesText = "There are no vault files to restore in \"";
  static constexpr std::string_view NoDataFolderText =
      "No data folder is set, so there is nothing to restore into.";
  static constexpr std::string_view OverlappingRestoreText =
      "Cannot restore from a folder that is the data folder, holds it or lies inside it: \"";
  static constexpr std::string_view RestoreFailedText = "The restore failed: ";
  static constexpr std::string_view IncompleteBackupText = "The backup \"";
  static constexpr std::string_view IncompleteBackupReasonText = "\" is not complete and was not restored: ";

  // restoreFilePatterns: wildcard patterns of the files that mark a folder as a vault folder; a backup needs
  // one such file at its top level to be restored.
  explicit BackupService(
      QStringList restoreFilePatterns, LocalClock localNow = [] { return QDateTime::currentDateTime(); });

  // One row per entry of the backup folder list, empty entries included; none without settings or list.
  static std::vector<BackupOption> GetBackupOptions(const Settings* settings);
  static void SetBackupOptions(Settings& settings, const std::vector<BackupOption>& rows);

  // Backs up into every selected row's folder under one stamp; each row keeps its own outcome.
  void PerformBackupToAllDestinations(const Settings& settings, std::vector<BackupOption>& rows) const;
  static void PerformBackup(const Settings& settings, BackupOption& row, const std::string& stamp);
  static BackupResults GetBackupResults(const std::vector<BackupOption>& rows);

  // The complete backups found directly inside the configured backup folders, sorted by path in the user's
  // collation. Hidden folders (unfinished backups), incomplete backups (see PerformRestore), folders whose
  // names are no UTF-8 and backup folders that cannot be listed are left out.
  static std::vector<BackupOption> GetRestoreOptions(const Settings* settings);
  // Empty when the data folder now holds the backup, else the reason. Only a complete backup is restored: one
  // that holds item files holds the folder-key file too, and every item file and the key file parse as the
  // vault's records; anything else is named and refused before the data folder is touched. The backup is
  // copied beside the data folder first and swapped in only when the copy is complete and synced, so a failed
  // or interrupted restore leaves the data as it was.
  std::string PerformRestore(const Settings& settings, const std::string& folder) const;

 private:
  QStringList restoreFilePatterns_;
  LocalClock localNow_;
};

}  // namespace Tavri::App::PasswordManager::Components
