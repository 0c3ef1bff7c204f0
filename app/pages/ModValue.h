#pragma once

#include <nlohmann/json.hpp>

namespace Tavri::App::PasswordManager::Components::Pages {

// The value that a list entry stands for: any JSON value, compared by value; null is no value.
using ModValue = nlohmann::json;

// What an entry runs on click: a test with the entry's parameter and the action itself.
class IModCommand {
 public:
  virtual ~IModCommand() = default;
  virtual bool CanExecute(const ModValue& parameter) = 0;
  virtual void Execute(const ModValue& parameter) = 0;
};

// Colours and text levels of the component library, by their numbers.
enum class ModColor {
  Default = 0,
  Primary = 1,
  Secondary = 2,
  Tertiary = 3,
  Info = 4,
  Success = 5,
  Warning = 6,
  Error = 7,
  Dark = 8,
  Transparent = 9,
  Inherit = 10,
  Surface = 11
};
enum class ModSize { Small = 0, Medium = 1, Large = 2 };

// The library's text name of a colour ("primary", ...).
const char* ModColorName(ModColor color);
const char* ModSizeName(ModSize size);

}  // namespace Tavri::App::PasswordManager::Components::Pages
