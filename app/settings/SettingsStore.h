#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/AppPaths.h"
#include "app/settings/PersistentState.h"
#include "app/settings/Settings.h"
#include "common/crypto/DurableFiles.h"

namespace Tavri::App::PasswordManager::Components {

// Loads and saves the settings file and the persisted-state file of the application folder. Every failure is
// a SettingsFileError naming the file; the in-memory objects are left as they were. A save replaces the file
// whole or not at all with a file readable by the user only, and never creates the application folder.
class SettingsStore {
 public:
  // The relay address of default settings: the API client's own default base address.
  static constexpr std::string_view BuiltInRelayAddress = "https://localhost/";

  // Far above what either file holds; a larger one is refused rather than read into memory.
  static constexpr std::uintmax_t MaxFileBytes = 1024 * 1024;
  // A save's temporary file older than this is what a killed save left; a younger one may be another
  // instance's save under way.
  static constexpr long InterruptedSaveAgeSeconds = 10 * 60;
  // The named steps of the two saves (FileSteps).
  static constexpr Vorkel::Common::Utils::DurableFiles::ReplaceSteps SettingsSaveSteps{
      "settings.temporary-written", "settings.renamed", "settings.folder-synced"};
  static constexpr Vorkel::Common::Utils::DurableFiles::ReplaceSteps StateSaveSteps{
      "state.temporary-written", "state.renamed", "state.folder-synced"};

  explicit SettingsStore(AppPaths paths);

  const AppPaths& Paths() const { return paths_; }

  // None when there is no settings file. A settings file that exists counts as confirmed, whatever it holds.
  // What killed saves left in the application folder is removed first (InterruptedSaveAgeSeconds). The file
  // must be a regular file of at most MaxFileBytes.
  std::optional<Settings> LoadSettings() const;
  // Unconfirmed settings on the default data folder; nothing is written.
  Settings LoadDefaultSettings() const;
  void SaveSettings(const Settings& settings) const;

  // Replaces the state with the file's content; without a file the state stays as it is.
  void LoadPersistentState(PersistentState& state) const;
  // Takes the open folder's search keywords and sort key into the state, then writes the state. A folder that
  // never opened, or failed to open, holds placeholder criteria rather than the user's: then the keywords and
  // sort order loaded at start-up are kept, so closing the window early does not lose them.
  void SavePersistentState(PersistentState& state, bool folderOpened,
                           const std::optional<std::string>& keywords, std::int32_t sortBy) const;

 private:
  void RemoveInterruptedSaves() const;

  AppPaths paths_;
};

}  // namespace Tavri::App::PasswordManager::Components
