#pragma once

#include <string>

namespace Tavri::App::PasswordManager::Components {

class Popover;
class VorkelComponentBase;

// What the dialogs ask of the application service above them. The service implements it beside its component
// host, so a dialog finds it through the host it was given.
class IDialogHost {
 public:
  virtual void RegisterPopover(Popover* popover) = 0;
  virtual void UnregisterPopover(const Popover* popover) = 0;
  virtual void ContinueWithUserInput(const std::string& text) = 0;
  virtual void PerformCancelQrCodePolling() = 0;

  // The dialog host behind the component's host; throws std::bad_cast when the host is not one.
  static IDialogHost& Of(const VorkelComponentBase& component);

 protected:
  ~IDialogHost() = default;
};

}  // namespace Tavri::App::PasswordManager::Components
