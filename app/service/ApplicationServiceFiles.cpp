// The application service's settings, persisted UI state, backup and restore members.
#include <QStringList>

#include "app/service/ApplicationService.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Pairs the folder key file's exact name with a wildcard for the item extension. The lengths go to
// fromUtf8 along with data(), so the conversion does not rely on a terminating zero.
BackupService MakeBackupService() {
  return BackupService(
      QStringList{QString::fromUtf8(Client::VaultNames::kFolderKeyFileName.data(),
                                    Client::VaultNames::kFolderKeyFileName.size()),
                  QStringLiteral("*") + QString::fromUtf8(Client::VaultNames::kItemFileExtension.data(),
                                                          Client::VaultNames::kItemFileExtension.size())});
}

}  // namespace

std::string ApplicationService::AppRootPath() const { return paths_.AppRootPath(); }

std::string ApplicationService::SettingsFilePath() const { return paths_.SettingsFilePath(); }

std::string ApplicationService::PersistentStateFilePath() const { return paths_.PersistentStateFilePath(); }

std::string ApplicationService::CookieFolderPath() const { return paths_.CookieFolderPath(); }

// Nothing is awaited in here and a QCoro task starts at once, so settings_ is already replaced
// when the call returns.
QCoro::Task<> ApplicationService::LoadSettings() {
  settings_ = store_.LoadSettings();
  // A settings file written by hand may name no data folder: the default one is meant then, rather than
  // whatever folder the process runs in.
  if (settings_ && settings_->DataPath().value_or("").find_first_not_of(" \t") == std::string::npos) {
    // A missing path and one made of blanks or tabs both end up here: value_or turns the first
    // into an empty text, and the search finds no other character in either. A path like " /vault"
    // has one at position 1 and is kept, leading blank included.
    settings_->SetDataPath(paths_.DefaultDataPath());
  }
  co_return;
}

void ApplicationService::LoadDefaultSettings() { settings_ = store_.LoadDefaultSettings(); }

QCoro::Task<> ApplicationService::SaveSettings() {
  if (!settings_) {
    // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call
    // itself.
    throw std::logic_error("There are no settings to save.");
  }
  store_.SaveSettings(*settings_);
  co_return;
}

QCoro::Task<> ApplicationService::LoadPersistentState() {
  // The store fills a copy that starts from the current state. state_ is set only after the load
  // has returned, so a load that throws leaves it as it was.
  Components::PersistentState loaded = state_.PersistentState();
  store_.LoadPersistentState(loaded);
  state_.SetPersistentState(std::move(loaded));
  co_return;
}

QCoro::Task<> ApplicationService::SavePersistentState() {
  const std::shared_ptr<Client::Folder>& folder = context_->Folder();
  // A placeholder or a folder whose open failed (its error text shown and cleared or not) holds no criteria
  // of the user's.
  const bool folderOpened = folder && context_->IsFolderOpen();
  // Without an open folder these keep their fillers, no keywords and 0. folderOpened goes to the
  // store with them, so that fillers can be told from real criteria.
  std::optional<std::string> keywords;
  std::int32_t sortBy = 0;
  if (folderOpened) {
    keywords = folder->SearchedList().SearchCriteria().Keywords;
    sortBy = static_cast<std::int32_t>(folder->SearchedList().SearchCriteria().SortBy);
  }
  store_.SavePersistentState(state_.PersistentState(), folderOpened, keywords, sortBy);
  co_return;
}

std::vector<BackupOption> ApplicationService::GetBackupOptions() const {
  return BackupService::GetBackupOptions(settings_ ? &*settings_ : nullptr);
}

// Changes the settings in memory; SaveSettings has to follow for them to reach the store. Without
// settings the rows are dropped silently.
void ApplicationService::SetBackupOptions(const std::vector<BackupOption>& rows) {
  if (settings_) {
    BackupService::SetBackupOptions(*settings_, rows);
  }
}

// The backup service may write to the rows, and GetBackupResults takes its results from rows
// alone. Without settings they stay untouched.
void ApplicationService::PerformBackupToAllDestinations(std::vector<BackupOption>& rows) const {
  if (settings_) {
    MakeBackupService().PerformBackupToAllDestinations(*settings_, rows);
  }
}

BackupResults ApplicationService::GetBackupResults(const std::vector<BackupOption>& rows) const {
  return BackupService::GetBackupResults(rows);
}

std::vector<BackupOption> ApplicationService::GetRestoreOptions() const {
  return BackupService::GetRestoreOptions(settings_ ? &*settings_ : nullptr);
}

std::string ApplicationService::PerformRestore(const std::string& folder) const {
  // Missing settings come back as a text here, not as an exception as in SaveSettings.
  if (!settings_) {
    return std::string(BackupService::NoDataFolderText);
  }
  return MakeBackupService().PerformRestore(*settings_, folder);
}

}  // namespace Tavri::App::PasswordManager::Components
