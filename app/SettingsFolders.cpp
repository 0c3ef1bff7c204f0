/*
 * Creates the folders that the settings need, the application folder first, and turns failures
 * into exceptions with readable text.
 */
#include "app/SettingsFolders.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Creates missing parents as well. A folder that already exists is no error, so saving the
// settings again is fine.
void CreateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("The folder \"" + folder.string() +
                             "\" could not be created: " + error.message());
  }
}

}  // namespace

void SettingsFolders::Create(const ApplicationService& app) {
  CreateFolder(app.AppRootPath());
  // Missing settings and an unset path both become empty text, which the check below refuses.
  const std::string dataPath = app.Settings() ? app.Settings()->DataPath().value_or("") : "";
  // A relative folder would land wherever the process happens to run.
  if (dataPath.empty() || std::filesystem::path(dataPath).is_relative()) {
    throw std::runtime_error("The data folder must be a full path, such as /home/you/Documents/Vault.");
  }
  CreateFolder(dataPath);
}

}  // namespace Tavri::App::PasswordManager::Components
