#pragma once

#include <cstdint>

namespace Tavri::App::PasswordManager::Components {

// What the details pane is doing with the item it shows.
enum class EditMode : int32_t {
  New = 0,
  View = 1,
  Edit = 2,
};

}  // namespace Tavri::App::PasswordManager::Components
