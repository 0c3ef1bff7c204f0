#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Demo {

// A button group whose menu changes the button's caption.
class DropdownButton1 : public VorkelComponentBase {
 public:
  static constexpr std::array<std::string_view, 4> Entries{"Sync", "Backup", "Restore", "Forget"};
  static constexpr std::string_view MenuIcon = "mdi-menu-down";

  const std::string& ButtonText() const { return buttonText_; }
  // Entry n's text for n from 0 to 3; any other n changes nothing.
  void SetButtonText(int entry);
  std::string ClassName() const override { return "DropdownButton1"; }
  ViewNode Render(RenderContext& context) override;

 private:
  std::string buttonText_{Entries[0]};
};

}  // namespace Tavri::App::PasswordManager::Components::Demo
