#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Tavri::App::PasswordManager::Components {

// The application's configuration, as the settings file holds it. A new object has every text absent and is
// unconfirmed; the declaration order below is the order of the members in the file.
class Settings {
 public:
  // Backup folder lists hold full paths joined with this character.
  static constexpr char FolderSeparator = ';';

  const std::optional<std::string>& TunnelServerDomain() const { return tunnelServerDomain_; }
  void SetTunnelServerDomain(std::optional<std::string> value) { tunnelServerDomain_ = std::move(value); }

  const std::optional<std::string>& TunnelServerUri() const { return tunnelServerUri_; }
  void SetTunnelServerUri(std::optional<std::string> value) { tunnelServerUri_ = std::move(value); }

  const std::optional<std::string>& ApiKey() const { return apiKey_; }
  void SetApiKey(std::optional<std::string> value) { apiKey_ = std::move(value); }

  const std::optional<std::string>& DataPath() const { return dataPath_; }
  void SetDataPath(std::optional<std::string> value) { dataPath_ = std::move(value); }

  const std::optional<std::string>& BackupFolders() const { return backupFolders_; }
  void SetBackupFolders(std::optional<std::string> value) { backupFolders_ = std::move(value); }

  const std::optional<std::string>& SelectedBackupFolders() const { return selectedBackupFolders_; }
  void SetSelectedBackupFolders(std::optional<std::string> value) {
    selectedBackupFolders_ = std::move(value);
  }

  bool IsConfirmed() const { return isConfirmed_; }
  void SetIsConfirmed(bool value) { isConfirmed_ = value; }

  friend bool operator==(const Settings&, const Settings&) = default;

 private:
  std::optional<std::string> tunnelServerDomain_;
  std::optional<std::string> tunnelServerUri_;
  std::optional<std::string> apiKey_;
  std::optional<std::string> dataPath_;
  std::optional<std::string> backupFolders_;
  std::optional<std::string> selectedBackupFolders_;
  bool isConfirmed_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components
