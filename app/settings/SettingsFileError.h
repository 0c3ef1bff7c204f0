#pragma once

#include <stdexcept>

namespace Tavri::App::PasswordManager::Components {

// A settings or persisted-state file that could not be read, parsed or written.
class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tavri::App::PasswordManager::Components
