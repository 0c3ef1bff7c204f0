#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/pages/DataPage.h"
#include "app/settings/BackupOption.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Replaces the data folder with one chosen backup, then opens the vault again from it (one phone approval)
// and shows the main page.
class Restore : public DataPage {
 public:
  static constexpr std::string_view Title = "Restore";
  static constexpr std::string_view ExplanationText =
      "Replaces the data folder with the backup you choose. The items of the data folder that the backup "
      "does "
      "not hold are lost. Click the row of the backup to restore.";
  static constexpr std::string_view FolderColumn = "Backup";
  static constexpr std::string_view Footer = "Backups found in the backup folders of the settings.";
  static constexpr std::string_view Icon = "mdi-backup-restore";
  static constexpr std::string_view NoChoiceText = "Choose the backup to restore: click its row.";
  static constexpr std::string_view ManyChoicesText = "Choose only one backup to restore.";
  static constexpr std::string_view FailedPrefix = "Nothing was restored. ";
  static constexpr std::string_view SuccessTitle = "Done";
  static constexpr std::string_view SuccessText =
      "The backup was restored. The vault opens again from the data folder: approve on your phone.";

  std::vector<BackupOption> BackupOptions;

  // Why the rows do not name exactly one backup; none when they do.
  static std::optional<std::string_view> ChoiceError(const std::vector<BackupOption>& rows);

  QCoro::Task<> OnInitializedAsync() override;
  void OnRowClick(std::size_t row);
  QCoro::Task<> RestoreClick();
  QCoro::Task<> CancelClick();
  std::string ClassName() const override { return "Restore"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
