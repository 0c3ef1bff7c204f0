#pragma once

#include <string>

namespace Tavri::App::PasswordManager::Components {

// A user interaction outside the window's page, which this application does not have: every operation
// refuses as not implemented. Nothing creates one.
class UiAdapter {
 public:
  UiAdapter() = default;

  [[noreturn]] void ShowQrCodeWindow(const std::string& title, const std::string& text);
  [[noreturn]] void HideQrCodeWindow(const std::string& text);
  [[noreturn]] void ShowError(const std::string& text);
  [[noreturn]] void ShowMessage(const std::string& text);
};

}  // namespace Tavri::App::PasswordManager::Components
