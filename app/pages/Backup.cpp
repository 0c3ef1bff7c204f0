#include "app/pages/Backup.h"

#include <memory>

#include "app/pages/BackupReport.h"
#include "app/pages/PageFrame.h"
#include "app/pages/PageTexts.h"
#include "app/service/ApplicationService.h"
#include "app/settings/BackupService.h"
#include "session/WorkerTask.h"

namespace Tavri::App::PasswordManager::Components::Pages {

std::string_view Backup::TitleFor(const std::string& status) {
  if (status == BackupService::AllSucceededStatus) return AllSucceededTitle;
  if (status == BackupService::PartlyFailedStatus) return PartlyFailedTitle;
  return FailedTitle;
}

QCoro::Task<> Backup::OnInitializedAsync() {
  BackupOptions = App().GetBackupOptions();
  co_return;
}

void Backup::OnRowClick(std::size_t row) {
  // The running backup's rows replace the list when it ends.
  if (IsBusy()) return;
  if (row < BackupOptions.size()) BackupOptions[row].IsSelected = !BackupOptions[row].IsSelected;
}

QCoro::Task<> Backup::BackupClick() {
  if (IsBusy()) co_return;
  ApplicationService& app = App();
  const std::weak_ptr<const bool> alive = Alive();
  // Copying a large data folder takes a while: the copy runs on a worker, on a list of rows of its own that
  // only the worker touches until it is done.
  auto rows = std::make_shared<std::vector<BackupOption>>(BackupOptions);
  {
    BusyScope busy(*this);
    // The task is named before it is awaited: a temporary in an awaited expression is not kept safely by
    // the compiler.
    ApplicationService* service = &app;
    auto copying = Tavri::Client::Context::RunOnWorker([service, rows] {
      service->PerformBackupToAllDestinations(*rows);
      return true;
    });
    co_await std::move(copying);
  }
  if (!alive.expired()) BackupOptions = *rows;
  const BackupResults results = app.GetBackupResults(*rows);
  co_await app.ShowMessageBoxAsync(std::string(TitleFor(results.Status)), BackupReport::Build(*rows));
}

QCoro::Task<> Backup::CancelClick() {
  App().NavigateToInbox();
  co_return;
}

ViewNode Backup::Render(RenderContext& /*context*/) {
  ViewNode page = PageFrame::Surface("backup-page", Title);
  page.Child(PageFrame::Explanation(
      {ViewNode("p").Child(std::string(ExplanationText)),
       ViewNode("p")
           .Class("text-body-2 mt-1")
           .TestId("backup-settings-file")
           .Child(std::string(Quote) + App().SettingsFilePath() + std::string(Quote))}));
  page.Child(PageFrame::FolderTable(BackupOptions, FolderColumn, Footer, "backup-table",
                                    [this](std::size_t row) { OnRowClick(row); }));
  page.Child(PageFrame::Buttons({
      {std::string(PageTexts::Backup), std::string(Icon), "secondary", "backup-action", IsBusy(),
       [this]() -> QCoro::Task<> { co_await BackupClick(); }},
      {std::string(PageTexts::Cancel), std::string(PageTexts::CancelIcon), "", "backup-cancel", false,
       [this]() -> QCoro::Task<> { co_await CancelClick(); }},
  }));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
