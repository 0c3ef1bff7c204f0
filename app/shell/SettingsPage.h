#pragma once

#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The settings page: the settings file's path and the settings, read-only; its button saves the settings
// and returns to the main page without touching the session or the vault.
class Settings : public VorkelComponentBase {
 public:
  static constexpr std::string_view Title = "Settings";
  static constexpr std::string_view Explanation =
      "These are the settings this computer uses. To change them, edit the settings file while the "
      "application is closed.";
  static constexpr std::string_view FileLabel = "Settings file";
  static constexpr std::string_view CancelText = "Cancel";
  // The captions of the three handlers that the page renders no control for; the export and import captions
  // also name those pages in the main layout's menu.
  static constexpr std::string_view DataMigrationText = "Migrate data";
  static constexpr std::string_view ExportText = "Export";
  static constexpr std::string_view ImportText = "Import";

  QCoro::Task<> CancelClick();
  // Points the key store at the data folder, then shows the main page.
  QCoro::Task<> DataMigrationClick();
  QCoro::Task<> ExportClick();
  QCoro::Task<> ImportClick();
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
