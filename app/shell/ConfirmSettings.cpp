/*
 * Draws the settings for editing with a single button, whose click makes the folders, saves and
 * hands control back to the initialisation page.
 */
#include "app/shell/ConfirmSettings.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/shell/SettingsFolders.h"
#include "app/shell/SettingsView.h"

namespace Tavri::App::PasswordManager::Components {

QCoro::Task<> ConfirmSettings::SaveClick() {
  ApplicationService& app = App();
  // Comes first, so that an exception here leaves the settings neither marked as confirmed nor
  // saved.
  SettingsFolders::Create(app);
  // Set before the save so that the flag is stored with the rest. Settings() must exist by now:
  // the start-up loads the defaults, if need be, before it opens this page.
  app.Settings()->SetIsConfirmed(true);
  co_await app.SaveSettings();
  // The start-up runs again from its beginning, but finds settings present and confirmed, so it
  // skips loading them and goes on to the relay.
  app.NavigateToInit();
}

ViewNode ConfirmSettings::Render(RenderContext& context) {
  ViewNode sheet("VSheet");
  sheet.Class("pa-8 mx-auto mt-4")
      .Prop("rounded", "lg")
      .Prop("elevation", 2)
      .Prop("maxWidth", 820)
      .TestId("settings-confirmation-page");
  sheet.Child(ViewNode("div").Class("text-h4 mb-4").Child(std::string(Title)));
  sheet.Child(ViewNode("VSheet").Class("text-body-1 mb-6").Child(std::string(Explanation)));
  sheet.Child(context.Child<SettingsView>("settings", [](SettingsView& view) { view.ReadOnly = false; }));
  sheet.Child(ViewNode("VSheet")
                  .Class("d-flex justify-end mt-2")
                  .Child(ViewNode("VBtn")
                             .Prop("color", "primary")
                             .Prop("size", "large")
                             .Prop("variant", "flat")
                             .TestId("settings-confirm")
                             .On("click", [this]() -> QCoro::Task<> { co_await SaveClick(); })
                             .Child(std::string(SaveText))));
  return sheet;
}

}  // namespace Tavri::App::PasswordManager::Components
