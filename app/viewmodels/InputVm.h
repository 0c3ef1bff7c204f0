#pragma once

#include <optional>
#include <string>

#include "app/runtime/ViewModelBase.h"

namespace Tavri::App::PasswordManager::Components {

// The settings of one input control.
class InputVm : public ViewModelBase {
 public:
  std::optional<std::string> Text;
  bool Visible = false;
  bool ReadOnly = false;
  bool Disabled = false;
  // The input variant as the component library names it; empty is its default.
  std::string Variant;
};

}  // namespace Tavri::App::PasswordManager::Components
