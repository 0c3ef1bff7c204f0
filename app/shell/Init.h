#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The initialisation page: after its first render it runs the start-up sequence (settings, confirmation,
// remembered UI state, relay set-up, vault) and shows the main page. A step that fails is shown once, in the
// error box, and the application stays here, with the reason on the page once the box is closed.
class Init : public VorkelComponentBase {
 public:
  static constexpr std::string_view StartingText = "Starting up. Please wait...";
  static constexpr std::string_view RelayText = "Connecting to the relay...";
  // While the vault opens, the busy pop-over and the QR dialog say what is going on; the page only says
  // what it waits for, without a spinner of its own.
  static constexpr std::string_view VaultText = "Waiting for the vault to open.";
  static constexpr std::string_view SettingsFailedText = "There is a problem with the settings file. ";
  static constexpr std::string_view SettingsAdviceText =
      "The file was left as it is. Correct or remove it, then start the application again.";
  static constexpr std::string_view VaultFailedText = "The vault could not be opened: ";
  static constexpr std::string_view StoppedText =
      "Start-up stopped. Close the window, fix the cause and start again.";

  // The reason start-up stopped, on the page once the user has closed its box.
  static constexpr std::string_view ReasonLabel = "Reason: ";

  bool Stopped() const { return stopped_; }
  const std::string& StatusText() const { return statusText_; }

  QCoro::Task<> OnAfterRenderAsync(bool firstRender) override;
  ViewNode Render(RenderContext& context) override;

 private:
  QCoro::Task<> RunStartUp();
  // The reason the settings cannot be used, if any.
  QCoro::Task<std::optional<std::string>> LoadSettings();
  QCoro::Task<> Stop(std::string message);

  std::string statusText_ = std::string(StartingText);
  bool vaultStage_ = false;
  bool stopped_ = false;
  std::string stopReason_;
};

}  // namespace Tavri::App::PasswordManager::Components
