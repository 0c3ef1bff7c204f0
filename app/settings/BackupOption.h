#pragma once

#include <optional>
#include <string>

namespace Tavri::App::PasswordManager::Components {

// One row of the backup or the restore table. The outcome fields describe the last backup run over the list
// that holds the row.
struct BackupOption {
  // A backup folder, or for restore one backup inside a backup folder.
  std::optional<std::string> BackupFolder;
  bool IsSelected = false;
  bool IsError = false;
  std::optional<std::string> ResultMessage;

  friend bool operator==(const BackupOption&, const BackupOption&) = default;
};

}  // namespace Tavri::App::PasswordManager::Components
