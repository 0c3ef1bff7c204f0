#pragma once

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;

// What both settings pages do before they save: check the settings, then create the application folder and
// the data folder, each folder that did not exist readable by the user only.
class SettingsFolders {
 public:
  // Throws std::runtime_error, before anything is created, when the settings break a rule of SettingsCheck
  // (an empty data folder too), and, naming the folder, when a folder cannot be created.
  static void Create(const ApplicationService& app);
};

}  // namespace Tavri::App::PasswordManager::Components
