#pragma once

#include <string>

#include "app/runtime/ViewNode.h"

namespace Tavri::App::PasswordManager::Components {

// Builds a message box's content as fixed elements with the data as text nodes, so that no text can become
// markup.
class MessageBoxContent {
 public:
  // One paragraph per line of the text.
  static ViewNode FromText(const std::string& text);
};

}  // namespace Tavri::App::PasswordManager::Components
