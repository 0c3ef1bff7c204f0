#include "app/shell/Init.h"

#include "app/service/ApplicationService.h"
#include "app/settings/SettingsFileError.h"
#include "app/shell/SettingsCheck.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// A reason quoted from a parser may end without a full stop; the advice after it starts a new sentence.
std::string AsSentence(std::string text) {
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

std::string SettingsFailure(const std::string& reason) {
  return std::string(Init::SettingsFailedText) + AsSentence(reason) + " " +
         std::string(Init::SettingsAdviceText);
}

}  // namespace

QCoro::Task<> Init::OnAfterRenderAsync(bool firstRender) {
  if (!firstRender) {
    co_return;
  }
  co_await RunStartUp();
}

// Shown once, in the error box; behind the box the page says only that the start-up stopped, and once the box
// is closed it keeps the reason readable there. Nothing this run did is worth keeping, so the window writes
// nothing either, not even the UI state at closing.
QCoro::Task<> Init::Stop(std::string message) {
  ApplicationService& app = App();
  app.SetReadOnlyRun(true);
  stopped_ = true;
  StateChanged();
  co_await app.ShowErrorAsync(message);
  stopReason_ = std::move(message);
  StateChanged();
}

QCoro::Task<std::optional<std::string>> Init::LoadSettings() {
  ApplicationService& app = App();
  try {
    co_await app.LoadSettings();
  } catch (const SettingsFileError& error) {
    // Default settings would be saved over the user's file at the next confirmation: stop here instead.
    co_return SettingsFailure(error.what());
  }
  if (app.Settings()) {
    if (std::optional<std::string> problem = SettingsCheck::Problem(*app.Settings())) {
      co_return SettingsFailure(*problem);
    }
  }
  co_return std::nullopt;
}

QCoro::Task<> Init::RunStartUp() {
  ApplicationService& app = App();
  // Reading the settings, the relay's set-up and the vault's open all wait until the window shows its
  // first page, so that it shows sooner.
  co_await app.JS().FirstPaintAsync();
  if (!app.Settings()) {
    if (std::optional<std::string> failure = co_await LoadSettings()) {
      co_await Stop(std::move(*failure));
      co_return;
    }
  }
  if (!app.Settings()) {
    app.LoadDefaultSettings();
  }
  if (!app.Settings()->IsConfirmed()) {
    app.NavigateToConfirmSettings();
    co_return;
  }
  try {
    co_await app.LoadPersistentState();
  } catch (const SettingsFileError& error) {
    app.LogInfo(std::string("The remembered window state was not used: ") + error.what());
  }

  statusText_ = std::string(RelayText);
  StateChanged();
  const Settings& settings = *app.Settings();
  const auto result = co_await app.Context().InitFromConfigAsync(
      settings.TunnelServerDomain(), settings.TunnelServerUri(), settings.ApiKey());
  if (!result.IsSuccess()) {
    co_await Stop(result.Message().value_or("No reason was given."));
    co_return;
  }

  statusText_ = std::string(VaultText);
  vaultStage_ = true;
  StateChanged();
  const std::string dataPath = app.Settings()->DataPath().value_or(std::string());
  std::string failure;
  try {
    co_await app.PerformReloadAsync(dataPath);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    // Another process holds the data folder, or it cannot be read at all.
    co_await Stop(std::string(VaultFailedText) + failure);
    co_return;
  }
  app.NavigateToInbox();
}

ViewNode Init::Render(RenderContext& /*context*/) {
  ViewNode sheet("VSheet");
  sheet.Class("pa-8 mx-auto mt-8")
      .Prop("rounded", "lg")
      .Prop("elevation", 2)
      .Prop("maxWidth", 720)
      .TestId("init-page");
  if (!stopped_) {
    ViewNode row("div");
    row.Class("d-flex align-center");
    if (!vaultStage_) {
      row.Child(
          ViewNode("VProgressCircular").Prop("indeterminate", true).Prop("color", "primary").Class("mr-4"));
    }
    row.Child(ViewNode("div").Class("text-h6").TestId("init-status").Child(statusText_));
    sheet.Child(std::move(row));
  } else {
    ViewNode alert("VAlert");
    alert.Prop("type", "error")
        .Prop("variant", "tonal")
        .Prop("title", "Start-up failed")
        .TestId("init-error")
        .Child(ViewNode("div").Child(std::string(StoppedText)));
    if (!stopReason_.empty()) {
      alert.Child(ViewNode("div")
                      .Class("mt-2 tavri-message")
                      .TestId("init-reason")
                      .Child(ViewNode("p").Child(std::string(ReasonLabel) + stopReason_)));
    }
    sheet.Child(std::move(alert));
  }
  return sheet;
}

}  // namespace Tavri::App::PasswordManager::Components
