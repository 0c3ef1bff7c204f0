// The application service's vault operations.
#include "app/App.h"
#include "app/ApplicationService.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

constexpr std::string_view OpeningVaultText = "Opening the vault...";
// Used when there is no remembered sort order.
constexpr std::int32_t DefaultSortOrder = 2;

}  // namespace

QCoro::Task<> ApplicationService::PerformReloadAsync(std::string path) {
  asymKeyItemProvider_->SetFolder(path);
  ShowMessageWindow("");
  ShowMessage(std::string(OpeningVaultText));
  const std::string keywords = state_.PersistentState().SearchKeywords().value_or(std::string());
  const std::int32_t sort = state_.PersistentState().SortOrder();
  Client::PwmContext& context = *context_;
  std::shared_ptr<Client::Folder> folder;
  try {
    folder = co_await context.FolderOpen(path, keywords, static_cast<Client::SortBy>(sort), AppRootPath());
  } catch (...) {
    // The folder could not be opened at all (held by another process, unreadable): the caller says why.
    HideMessageWindow();
    throw;
  }
  context.SetFolder(folder);
  if (folder->IsError()) {
    const std::string message = *folder->ErrorMessage();
    folder->SetErrorMessage(std::string());
    co_await ShowErrorAsync(message);
  }
  OnVaultReloaded();
  HideMessageWindow();
  if (appRoot_ != nullptr) {
    appRoot_->StateChanged();
  }
}

void ApplicationService::OnVaultReloaded() {}

}  // namespace Tavri::App::PasswordManager::Components
