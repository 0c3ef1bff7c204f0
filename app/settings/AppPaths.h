#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Tavri::App::PasswordManager::Components {

// Where the application keeps its own files: a folder below the user's documents folder. Every path is worked
// out again on each read, and nothing here creates a folder.
class AppPaths {
 public:
  using DocumentsFolderSource = std::function<std::filesystem::path()>;

  static constexpr std::string_view MakerFolderName = "Tavri";
  static constexpr std::string_view AppFolderName = "PasswordManager";
  static constexpr std::string_view SettingsFileName = "settings.json";
  static constexpr std::string_view PersistentStateFileName = "state.json";
  static constexpr std::string_view DefaultDataFolderName = "Data";

  // The user's documents folder as the platform names it.
  AppPaths();
  // Tests point the application folder into a temporary folder through this.
  explicit AppPaths(DocumentsFolderSource documentsFolder);

  // Throws std::runtime_error when the platform names no documents folder: a relative application folder
  // would put the files wherever the process happens to run.
  std::string AppRootPath() const;
  std::string SettingsFilePath() const;
  std::string PersistentStateFilePath() const;
  std::string DefaultDataPath() const;
  // The cookie files lie directly in the application folder.
  std::string CookieFolderPath() const;

 private:
  std::filesystem::path Root() const;

  DocumentsFolderSource documentsFolder_;
};

}  // namespace Tavri::App::PasswordManager::Components
