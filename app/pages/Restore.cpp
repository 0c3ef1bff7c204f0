#include "app/pages/Restore.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "app/pages/PageFrame.h"
#include "app/pages/PageTexts.h"
#include "app/service/ApplicationService.h"
#include "session/WorkerTask.h"

namespace Tavri::App::PasswordManager::Components::Pages {

namespace {

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

std::optional<std::string_view> Restore::ChoiceError(const std::vector<BackupOption>& rows) {
  const auto chosen =
      std::count_if(rows.begin(), rows.end(), [](const BackupOption& row) { return row.IsSelected; });
  if (chosen == 0) return NoChoiceText;
  if (chosen > 1) return ManyChoicesText;
  return std::nullopt;
}

QCoro::Task<> Restore::OnInitializedAsync() {
  BackupOptions = App().GetRestoreOptions();
  co_return;
}

void Restore::OnRowClick(std::size_t row) {
  if (IsBusy() || row >= BackupOptions.size()) return;
  for (BackupOption& option : BackupOptions) option.IsSelected = false;
  BackupOptions[row].IsSelected = true;
}

QCoro::Task<> Restore::RestoreClick() {
  if (IsBusy()) co_return;
  ApplicationService& app = App();
  if (const auto error = ChoiceError(BackupOptions)) {
    co_await app.ShowErrorAsync(std::string(*error));
    co_return;
  }
  const auto chosen = std::find_if(BackupOptions.begin(), BackupOptions.end(),
                                   [](const BackupOption& row) { return row.IsSelected; });
  const std::string folder = chosen->BackupFolder.value_or("");
  std::string failure;
  {
    BusyScope busy(*this);
    // Copying a large backup takes a while; the service swaps it in only when the copy is whole.
    // The task is named before it is awaited: a temporary in an awaited expression is not kept safely by
    // the compiler.
    const ApplicationService* service = &app;
    auto restoring =
        Tavri::Client::Context::RunOnWorker([service, folder] { return service->PerformRestore(folder); });
    failure = co_await std::move(restoring);
  }
  if (!IsBlank(failure)) {
    co_await app.ShowErrorAsync(std::string(FailedPrefix) + failure);
    co_return;
  }
  co_await app.ShowMessageBoxAsync(std::string(SuccessTitle),
                                   ViewNode("div").Child(ViewNode("p").Child(std::string(SuccessText))));
  std::string reloadFailure;
  try {
    auto reloading = app.PerformReloadAsync(app.Settings() ? app.Settings()->DataPath().value_or("") : "");
    co_await std::move(reloading);
  } catch (const std::exception& error) {
    // The data folder could not be opened at all: the main page shows that no folder is open, and a later
    // reload tries again.
    reloadFailure = error.what();
  }
  if (!reloadFailure.empty()) co_await app.ShowErrorAsync(reloadFailure);
  app.NavigateToInbox();
}

QCoro::Task<> Restore::CancelClick() {
  App().NavigateToInbox();
  co_return;
}

ViewNode Restore::Render(RenderContext& /*context*/) {
  ViewNode page = PageFrame::Surface("restore-page", Title);
  page.Child(PageFrame::Explanation({ViewNode("p").Child(std::string(ExplanationText))}));
  page.Child(PageFrame::FolderTable(BackupOptions, FolderColumn, Footer, "restore-table",
                                    [this](std::size_t row) { OnRowClick(row); }));
  page.Child(PageFrame::Buttons({
      {std::string(PageTexts::Restore), std::string(Icon), "secondary", "restore-action", IsBusy(),
       [this]() -> QCoro::Task<> { co_await RestoreClick(); }},
      {std::string(PageTexts::Cancel), std::string(PageTexts::CancelIcon), "", "restore-cancel", false,
       [this]() -> QCoro::Task<> { co_await CancelClick(); }},
  }));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
