#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/pages/DataPage.h"
#include "app/settings/BackupOption.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Copies the data folder into each chosen backup destination of the settings and reports every outcome in
// one box. The choice starts from the settings at each visit and is never written back.
class Backup : public DataPage {
 public:
  static constexpr std::string_view Title = "Backup";
  static constexpr std::string_view ExplanationText =
      "Copies the whole data folder into a new folder, named by the date and time, under each chosen backup "
      "folder. Click a row to choose it or leave it out. The backup folders are listed in the settings file ";
  static constexpr std::string_view Quote = "\"";
  static constexpr std::string_view FolderColumn = "Backup folder";
  static constexpr std::string_view Footer = "Only the chosen folders receive a copy.";
  static constexpr std::string_view Icon = "mdi-content-save-all-outline";
  static constexpr std::string_view AllSucceededTitle = "Backup complete";
  static constexpr std::string_view PartlyFailedTitle = "Backup partly failed";
  static constexpr std::string_view FailedTitle = "Backup failed";

  std::vector<BackupOption> BackupOptions;

  // The box title for the run's status text.
  static std::string_view TitleFor(const std::string& status);

  QCoro::Task<> OnInitializedAsync() override;
  void OnRowClick(std::size_t row);
  QCoro::Task<> BackupClick();
  QCoro::Task<> CancelClick();
  std::string ClassName() const override { return "Backup"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
