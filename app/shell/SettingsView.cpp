/*
 * Builds one text field for each of three settings and binds it both ways: the field shows the
 * current value, and a changed text goes straight into the application's settings object. Saving
 * is left to the page that hosts the view.
 */
#include "app/shell/SettingsView.h"

#include <functional>
#include <optional>

#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// An empty optional passes through unchanged in both directions, so an unset value stays distinct
// from an empty text. The setter is moved into the field, which outlives this call.
ViewNode Field(std::string_view label, const std::string& testId, bool readOnly,
               const std::optional<std::string>& value, std::function<void(std::optional<std::string>)> set) {
  ViewNode field("VTextField");
  field.Prop("label", std::string(label))
      .Prop("variant", "outlined")
      .Prop("density", "comfortable")
      .Prop("readonly", readOnly)
      .Prop("spellcheck", false)
      .TestId(testId)
      .BindText("modelValue", value, std::move(set));
  return ViewNode("VSheet").Class("mb-2").Child(std::move(field));
}

}  // namespace

ViewNode SettingsView::Render(RenderContext& /*context*/) {
  ViewNode view("div");
  view.TestId("settings-view");
  std::optional<Settings>& settings = App().Settings();
  // Until settings exist there is nothing to bind, so the view is an empty div that keeps its test
  // id.
  if (!settings) {
    return view;
  }
  // Each setter looks the settings up again when the text changes instead of keeping this render's
  // reference.
  view.Child(
      Field(DataPathLabel, "settings-data-path", ReadOnly, settings->DataPath(),
            [this](std::optional<std::string> text) { App().Settings()->SetDataPath(std::move(text)); }));
  view.Child(Field(
      DomainLabel, "settings-domain", ReadOnly, settings->TunnelServerDomain(),
      [this](std::optional<std::string> text) { App().Settings()->SetTunnelServerDomain(std::move(text)); }));
  view.Child(Field(
      RelayLabel, "settings-relay", ReadOnly, settings->TunnelServerUri(),
      [this](std::optional<std::string> text) { App().Settings()->SetTunnelServerUri(std::move(text)); }));
  return view;
}

}  // namespace Tavri::App::PasswordManager::Components
