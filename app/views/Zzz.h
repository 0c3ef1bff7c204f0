#pragma once

#include <string>

namespace Tavri::App::PasswordManager::Components {

// Numbers written into style text, where the reader is CSS and not the user.
struct zzz {
  // A point as the decimal separator, no grouping, the shortest text that reads back as the same number.
  static std::string ToInvariantString(double value);
};

}  // namespace Tavri::App::PasswordManager::Components
