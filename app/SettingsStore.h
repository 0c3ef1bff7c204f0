#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppPaths.h"
#include "app/PersistentState.h"
#include "app/Settings.h"

namespace Tavri::App::PasswordManager::Components {

// Loads and saves the settings file and the persisted-state file of the application folder. Every failure is
// a SettingsFileError naming the file; the in-memory objects are left as they were. A save replaces the file
// whole or not at all, and never creates the application folder.
class SettingsStore {
 public:
  // The relay address of default settings: the API client's own default base address.
  static constexpr std::string_view BuiltInRelayAddress = "https://localhost/";

  explicit SettingsStore(AppPaths paths);

  const AppPaths& Paths() const { return paths_; }

  // None when there is no settings file. A settings file that exists counts as confirmed, whatever it holds.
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
  AppPaths paths_;
};

}  // namespace Tavri::App::PasswordManager::Components
