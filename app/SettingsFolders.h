#pragma once

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;

// What both settings pages do before they save: create the application folder and the data folder.
class SettingsFolders {
 public:
  // Throws std::runtime_error, naming the folder, when the data folder is not a full path or a folder cannot
  // be created.
  static void Create(const ApplicationService& app);
};

}  // namespace Tavri::App::PasswordManager::Components
