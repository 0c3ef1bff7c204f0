/*
 * Runs the start-up once, after the first render: settings, remembered window state, relay, then
 * vault. Each stage needs the one before it, and the run ends by navigating to the confirmation
 * page or the inbox, or by stopping here with an error. Progress and failure are kept in
 * statusText_, vaultStage_ and errorText_, which Render reads after each StateChanged.
 */
#include "app/Init.h"

#include "app/ApplicationService.h"
#include "app/SettingsFileError.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// A reason quoted from a parser may end without a full stop; the advice after it starts a new sentence.
std::string AsSentence(std::string text) {
  // "unexpected token" becomes "unexpected token.", while empty text stays empty.
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

}  // namespace

QCoro::Task<> Init::OnAfterRenderAsync(bool firstRender) {
  if (!firstRender) {
    co_return;
  }
  co_await RunStartUp();
}

// Once errorText_ is set, Render shows the alert instead of the progress row. Nothing here clears
// it, so the failure stays on the page.
void Init::Fail(std::string text) {
  errorText_ = std::move(text);
  StateChanged();
}

QCoro::Task<> Init::RunStartUp() {
  ApplicationService& app = App();
  // Settings that the service already holds are kept, so a run after the confirmation page goes on
  // with them.
  if (!app.Settings()) {
    try {
      co_await app.LoadSettings();
    } catch (const SettingsFileError& error) {
      // Default settings would be saved over the user's file at the next confirmation: stop here instead.
      app.SetReadOnlyRun(true);
      Fail(std::string(SettingsFailedText) + AsSentence(error.what()) + " " +
           std::string(SettingsAdviceText));
      co_return;
    }
  }
  // Still unset after a load without an error: there was no settings file, so defaults go to the
  // confirmation page.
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
    // The window state is a convenience, so an unreadable file is logged and the start-up goes on.
    app.LogInfo(std::string("The remembered window state was not used: ") + error.what());
  }

  statusText_ = std::string(RelayText);
  StateChanged();
  const Settings& settings = *app.Settings();
  const auto result = co_await app.Context().InitFromConfigAsync(
      settings.TunnelServerDomain(), settings.TunnelServerUri(), settings.ApiKey());
  if (!result.IsSuccess()) {
    const std::string message = result.Message().value_or("No reason was given.");
    // The page gets its error before the message box is awaited, so it already stands behind the
    // box and remains once the box is closed.
    Fail(std::string(RelayFailedText) + message);
    co_await app.ShowErrorAsync(message);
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
    // C++ does not allow co_await inside a catch handler, so the text is carried out of it for
    // ShowErrorAsync below.
    failure = error.what();
  }
  if (!failure.empty()) {
    // Another process holds the data folder, or it cannot be read at all: this window must not write.
    app.SetReadOnlyRun(true);
    Fail(std::string(VaultFailedText) + failure);
    co_await app.ShowErrorAsync(std::string(VaultFailedText) + failure);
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
  if (!errorText_) {
    ViewNode row("div");
    row.Class("d-flex align-center");
    // The vault stage needs no spinner of its own, because PerformReloadAsync puts up a message
    // window.
    if (!vaultStage_) {
      row.Child(
          ViewNode("VProgressCircular").Prop("indeterminate", true).Prop("color", "primary").Class("mr-4"));
    }
    row.Child(ViewNode("div").Class("text-h6").TestId("init-status").Child(statusText_));
    sheet.Child(std::move(row));
  } else {
    sheet.Child(ViewNode("VAlert")
                    .Prop("type", "error")
                    .Prop("variant", "tonal")
                    .Prop("title", "Start-up failed")
                    .TestId("init-error")
                    .Child(*errorText_));
    sheet.Child(ViewNode("div").Class("text-body-2 mt-4").Child(std::string(StoppedText)));
  }
  return sheet;
}

}  // namespace Tavri::App::PasswordManager::Components
