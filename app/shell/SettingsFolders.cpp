/*
 * Checks the confirmed settings and then makes the application's folder and the data folder,
 * reporting failures as runtime errors.
 */
#include "app/shell/SettingsFolders.h"

#include <stdexcept>

#include "app/service/ApplicationService.h"
#include "app/shell/SettingsCheck.h"
#include "common/crypto/DurableFiles.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using Vorkel::Common::Utils::DurableFiles;
using Vorkel::Common::Utils::FileError;

// Passes a file error on as a plain runtime error with the same text.
void CreateFolder(const std::string& folder) {
  try {
    DurableFiles::CreateFolders(folder);
  } catch (const FileError& failure) {
    throw std::runtime_error(failure.what());
  }
}

}  // namespace

void SettingsFolders::Create(const ApplicationService& app) {
  // Needed before the general check, which accepts an absent data folder.
  if (!app.Settings() || app.Settings()->DataPath().value_or("").empty()) {
    throw std::runtime_error(std::string(SettingsCheck::RelativeDataPathText));
  }
  if (const std::optional<std::string> problem = SettingsCheck::Problem(*app.Settings())) {
    throw std::runtime_error(*problem);
  }
  // Reached only after both checks, so refused settings leave no folder behind.
  CreateFolder(app.AppRootPath());
  CreateFolder(*app.Settings()->DataPath());
}

}  // namespace Tavri::App::PasswordManager::Components
