/*
 * Draws a sheet with the settings file's path, a read-only settings view and one button. That
 * button's handler creates the folders, confirms and saves the settings, then opens the inbox. The
 * migration, export and import handlers work through the application service and end by
 * navigating; Render attaches no control to them.
 */
#include "app/shell/SettingsPage.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/shell/SettingsFolders.h"
#include "app/shell/SettingsView.h"

namespace Tavri::App::PasswordManager::Components::Pages {

QCoro::Task<> Settings::CancelClick() {
  ApplicationService& app = App();
  // Create throws when a setting breaks a rule or a folder cannot be made, so it runs first: a
  // failure leaves the settings unconfirmed and unsaved and the user on this page.
  SettingsFolders::Create(app);
  // Set before the save starts, so that the settings being saved are already the confirmed ones.
  app.Settings()->SetIsConfirmed(true);
  co_await app.SaveSettings();
  app.NavigateToInbox();
}

QCoro::Task<> Settings::DataMigrationClick() {
  ApplicationService& app = App();
  // An unset data folder is passed on as an empty string. The inbox opens only after the migration
  // has finished; an exception from it skips the navigation.
  co_await app.PerformDataMigration(app.Settings()->DataPath().value_or(std::string()));
  app.NavigateToInbox();
}

QCoro::Task<> Settings::ExportClick() {
  App().Navigate(std::string(ApplicationService::ExportRoute));
  co_return;
}

QCoro::Task<> Settings::ImportClick() {
  App().Navigate(std::string(ApplicationService::ImportRoute));
  co_return;
}

ViewNode Settings::Render(RenderContext& context) {
  ViewNode sheet("VSheet");
  sheet.Class("pa-8 mx-auto mt-4")
      .Prop("rounded", "lg")
      .Prop("elevation", 2)
      .Prop("maxWidth", 820)
      .TestId("settings-page");
  sheet.Child(ViewNode("div").Class("text-h4 mb-4").Child(std::string(Title)));
  sheet.Child(ViewNode("VSheet").Class("text-body-1 mb-6").Child(std::string(Explanation)));
  sheet.Child(ViewNode("VTextField")
                  .Prop("label", std::string(FileLabel))
                  .Prop("variant", "outlined")
                  .Prop("density", "comfortable")
                  .Prop("readonly", true)
                  .Prop("modelValue", App().SettingsFilePath())
                  .TestId("settings-file-path"));
  // SettingsView lets its fields be edited by default, so this page has to switch that off.
  sheet.Child(context.Child<SettingsView>("settings", [](SettingsView& view) { view.ReadOnly = true; }));
  sheet.Child(ViewNode("VSheet")
                  .Class("d-flex justify-end mt-2")
                  .Child(ViewNode("VBtn")
                             .Prop("variant", "tonal")
                             .TestId("settings-cancel")
                             .On("click", [this]() -> QCoro::Task<> { co_await CancelClick(); })
                             .Child(std::string(CancelText))));
  return sheet;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
