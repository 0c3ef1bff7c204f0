// The application service's operations on the open vault folder: reload, selection, new, edit, save, cancel,
// delete, sort, search, opening every secret, and the list width.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "app/runtime/VorkelComponentBase.h"
#include "app/service/ApplicationService.h"
#include "common/client/OutsideText.h"
#include "common/proto/Errors.h"
#include "vault/ItemId.h"
#include "vault/PwmContext.h"
#include "vault/SearchedList.h"
#include "vault/VaultFileError.h"
#include "vault/VaultFiles.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using Client::SortBy;

constexpr std::string_view OpeningVaultText = "Opening the vault...";
constexpr const char* kSortKeyError = "There is no sort order of number: ";
constexpr const char* kDefaultItemType = "Login";
constexpr const char* kFolderNotOpen =
    "The vault folder could not be opened, so nothing can be added to it, changed or deleted. Reload the "
    "vault "
    "once the phone can approve it.";

// The names are quoted a few at a time, so that a folder of many such files gives a box that still fits.
std::string MisnamedItemFilesReport(const std::string& folder, std::vector<std::string> names) {
  constexpr size_t kNamesQuoted = 5;
  std::sort(names.begin(), names.end());
  std::string report = "The vault folder '" + folder + "' holds " + std::to_string(names.size()) +
                       " files named like item files but not by an item id, so their items are not shown: ";
  for (size_t at = 0; at < names.size() && at < kNamesQuoted; ++at) {
    report += (at == 0 ? "'" : ", '") + Vorkel::Common::Client::OutsideText::Prefix(names[at]) + "'";
  }
  if (names.size() > kNamesQuoted) report += " and " + std::to_string(names.size() - kNamesQuoted) + " more";
  return report + ". Only a file named by a GUID followed by '" +
         std::string(Client::VaultNames::kItemFileExtension) + "' is opened as an item.";
}

// Hides the busy pop-over on every way out of the scope, an exception included.
class ProcessingWindow {
 public:
  explicit ProcessingWindow(ApplicationService& service) : service_(service) {}
  ProcessingWindow(const ProcessingWindow&) = delete;
  ProcessingWindow& operator=(const ProcessingWindow&) = delete;
  ~ProcessingWindow() { Hide(); }
  void Hide() {
    if (shown_) service_.HideMessageWindow();
    shown_ = false;
  }

 private:
  ApplicationService& service_;
  bool shown_ = true;
};

// What the item held before a save wrote the edited values into it, so that a failed save can leave it as it
// is stored.
struct StoredItem {
  explicit StoredItem(const Client::ResourceInfo& info)
      : record(info.ResourceData()),
        secret(info.Secret()),
        isModified(info.IsModified()),
        isSecretModified(info.IsSecretModified()),
        isAssociatedDataModified(info.IsAssociatedDataModified()) {}
  StoredItem(const StoredItem&) = delete;
  StoredItem& operator=(const StoredItem&) = delete;
  ~StoredItem() { Tavri::Client::Context::SecretMemory::Wipe(secret); }

  void RestoreInto(Client::ResourceInfo& info) {
    info.SetResourceData(record);
    if (secret) info.SecretWrapper().SetPayloadRecord(*secret);
    info.SetIsModified(isModified);
    info.SetIsSecretModified(isSecretModified);
    info.SetIsAssociatedDataModified(isAssociatedDataModified);
  }

  Client::Proto::ResourceData record;
  std::optional<Client::Proto::Secret> secret;
  bool isModified;
  bool isSecretModified;
  bool isAssociatedDataModified;
};

DetailsVm& Details(ApplicationVm& vm) { return vm.MainScreenVm().DetailsVm(); }

}  // namespace

QCoro::Task<> ApplicationService::RegisterMainScreenView(VorkelComponentBase* view,
                                                         std::optional<std::string>) {
  Vm().MainScreenVm().SetView(view);
  co_return;
}

void ApplicationService::SetSelectedItem(std::shared_ptr<Client::SearchedItem> entry) {
  if (auto* list = Vm().MainScreenVm().ListVm().ListView()) list->SetSelectedItem(entry);
  auto& details = Details(Vm());
  if (!entry || !entry->ResourceItem()) {
    details.DataModelSet(nullptr, EditMode::View);
    LogInfo("No item to show");
    return;
  }
  if (details.Mode() == EditMode::View) details.DataModelSet(entry->ResourceItem(), EditMode::View);
}

void ApplicationService::SelectFirstItem() {
  const auto& results = Context().Folder()->SearchedList().Results();
  auto first = results.empty() ? nullptr : results.front();
  Details(Vm()).SetMode(EditMode::View);
  SetSelectedItem(std::move(first));
}

std::string ApplicationService::GetSortText(SortBy sortBy) {
  switch (sortBy) {
    case SortBy::ResourceNameAsc:
      return "Name A to Z";
    case SortBy::ResourceNameDesc:
      return "Name Z to A";
    case SortBy::CreateDateAsc:
      return "Oldest first";
    case SortBy::CreateDateDesc:
      return "Newest first";
    case SortBy::ResourceTypeAsc:
      return "Type A to Z";
    case SortBy::ResourceTypeDesc:
      return "Type Z to A";
  }
  throw Vorkel::Common::ApplicationError(kSortKeyError + std::to_string(static_cast<int32_t>(sortBy)));
}

std::string ApplicationService::GetSortIcon(SortBy sortBy) {
  switch (sortBy) {
    case SortBy::ResourceNameAsc:
    case SortBy::CreateDateAsc:
    case SortBy::ResourceTypeAsc:
      return "mdi-sort-ascending";
    case SortBy::ResourceNameDesc:
    case SortBy::CreateDateDesc:
    case SortBy::ResourceTypeDesc:
      return "mdi-sort-descending";
  }
  throw Vorkel::Common::ApplicationError(kSortKeyError + std::to_string(static_cast<int32_t>(sortBy)));
}

std::optional<std::string> ApplicationService::FolderWriteRefusal() const {
  if (Context().IsFolderOpen()) return std::nullopt;
  return std::string(kFolderNotOpen);
}

// Before the folder is made, written or the phone asked: a data folder that may not hold a vault is refused.
void ApplicationService::UseKeyFolder(const std::string& path) {
  if (const auto refusal = Client::VaultFiles::DataFolderRefusal(path)) {
    throw Client::VaultFileError(path, *refusal);
  }
  asymKeyItemProvider_->SetFolder(path);
}

QCoro::Task<> ApplicationService::PerformDataMigration(std::string path) {
  UseKeyFolder(path);
  co_await ShowErrorAsync("There is nothing to migrate in this version.");
}

QCoro::Task<> ApplicationService::PerformReloadAsync(std::string path) {
  UseKeyFolder(path);
  const size_t keyReportsBefore = asymKeyItemProvider_->DamagedKeyReports().size();
  ShowMessageWindow("");
  ShowMessage(std::string(OpeningVaultText));
  // Hidden however the reload ends: an error box, an exception or the normal end.
  ProcessingWindow processing(*this);
  const std::string keywords = state_.PersistentState().SearchKeywords().value_or(std::string());
  const std::int32_t sort = state_.PersistentState().SortOrder();
  Client::PwmContext& context = *context_;
  // An exception (the folder held by another process, unreadable files) goes to the caller, which says why;
  // the vault then refuses every write until a reload succeeds.
  auto folder = co_await context.FolderOpen(path, keywords, static_cast<Client::SortBy>(sort), AppRootPath());
  context.SetFolder(folder);
  Vm().MainScreenVm().ListVm().SetSearchErrorMessage({});
  if (folder->IsError()) {
    std::string message = *folder->ErrorMessage();
    folder->SetErrorMessage(std::string());
    // A spinner saying the vault is opening beside the box that says it did not open would contradict it.
    processing.Hide();
    co_await ShowFailureAsync(std::move(message), "the vault folder '" + path + "' was not opened.");
  }
  OnVaultReloaded();
  processing.Hide();
  // Pairing was offered again because a phone key file could not be used: the user learns which file it was
  // and where it was kept, not a guess at the vault's own files.
  const auto& keyReports = asymKeyItemProvider_->DamagedKeyReports();
  for (size_t at = keyReportsBefore; at < keyReports.size(); ++at) co_await ShowErrorAsync(keyReports[at]);
  if (!folder->MisnamedItemFiles().empty()) {
    const std::string report = MisnamedItemFilesReport(path, folder->MisnamedItemFiles());
    LogInfo(report);
    co_await ShowErrorAsync(report);
  }
  if (appRoot_ != nullptr) appRoot_->StateChanged();
  Vm().MainScreenVm().StateChangedCascade();
}

void ApplicationService::OnVaultReloaded() { SelectFirstItem(); }

QCoro::Task<> ApplicationService::PerformNewItemShowClick() {
  if (const auto refusal = FolderWriteRefusal()) {
    co_await ShowErrorAsync(*refusal);
    co_return;
  }
  auto item = std::make_shared<Client::ResourceItem>();
  auto info = item->PrepareObjects();
  info->SetIsNew(true);
  info->SetId(Client::ItemId::New());
  info->SetType(kDefaultItemType);
  Details(Vm()).DataModelSet(std::move(item), EditMode::New);
  // The list marks no row while the details hold an item that is in none.
  Vm().MainScreenVm().ListVm().StateChangedCascade();
}

QCoro::Task<> ApplicationService::PerformItemEditClick() {
  auto& details = Details(Vm());
  details.Edit();
  details.SecretVm().Edit();
  details.StateChangedCascade();
  co_return;
}

QCoro::Task<> ApplicationService::PerformItemCancelClick() {
  auto& details = Details(Vm());
  const bool wasNew = details.IsNew();
  details.Cancel();
  details.SetMode(EditMode::View);
  details.StateChangedCascade();
  // A cancelled new item gives the mark back to the row of the item shown again.
  if (wasNew) Vm().MainScreenVm().ListVm().StateChangedCascade();
  co_return;
}

QCoro::Task<> ApplicationService::PerformItemSaveClick() {
  auto& details = Details(Vm());
  if (const auto refusal = FolderWriteRefusal()) {
    co_await ShowErrorAsync(*refusal);
    co_return;
  }
  const EditMode mode = details.Mode();
  // Held across the awaits: a new item belongs to the details alone until it is in the list.
  const auto item = details.DataModel();
  if (!item || !item->ResourceInfo()) co_return;
  const auto info = item->ResourceInfo();
  const bool concealed = details.SecretVm().IsConcealedNewSecret();
  StoredItem stored(*info);
  details.SaveIntoDataModel();

  const auto folder = Context().Folder();
  Client::PwmContext::Result result;
  try {
    result = co_await Context().ResourceSave(*folder, *info);
  } catch (const std::exception& error) {
    // A file that cannot be written is a failed save like any other, shown and not lost in a log line.
    result = Client::PwmContext::Result::ErrorResponse(error.what());
  }
  if (result.IsError()) {
    // The item keeps what its file holds, so that Cancel shows that; the edits stay on screen to try again.
    if (!info->IsNew()) stored.RestoreInto(*info);
    // Back in the mode of the edit before the box shows, so that the screen behind it is the one to retry on.
    details.SetMode(mode);
    details.StateChangedCascade();
    co_await ShowFailureAsync(result.Message().value_or("The item could not be saved."),
                              "the item was not saved.");
    co_return;
  }
  // A new item is shown as stored, as a click on its row shows any stored item: its secret closed, so that
  // neither what was typed nor an empty field under Hide stays on screen; showing it takes the phone.
  if (mode == EditMode::New || concealed) {
    info->SecretWrapper().ClearPayload();
    info->SetIsSecretOpen(false);
  }
  const int index = folder->SearchedList().SaveResourceItem(item);
  details.SetMode(EditMode::View);
  const auto& results = folder->SearchedList().Results();
  if (index >= 0 && static_cast<size_t>(index) < results.size()) {
    SetSelectedItem(results[static_cast<size_t>(index)]);
  }
  Vm().MainScreenVm().StateChangedCascade();
}

QCoro::Task<> ApplicationService::PerformItemDeleteClick(std::shared_ptr<Client::ResourceInfo> info) {
  if (!info) co_return;
  if (const auto refusal = FolderWriteRefusal()) {
    co_await ShowErrorAsync(*refusal);
    co_return;
  }
  if (!co_await ShowConfirmationAsync("Delete the item '" + info->Name() + "'? This cannot be undone.")) {
    co_return;
  }
  const auto folder = Context().Folder();
  const auto next = folder->SearchedList().NextOrPreviousSearchedItem(info->Id());
  std::string failure;
  try {
    failure = co_await Context().ResourceDelete(*folder, *info);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) {
    // The item is still there: it stays selected and shown.
    co_await ShowErrorAsync(failure);
    co_return;
  }
  auto& details = Details(Vm());
  if (auto* list = Vm().MainScreenVm().ListVm().ListView()) list->SetSelectedItem(next);
  details.DataModelSet(next && next->ResourceItem() ? next->ResourceItem() : nullptr, EditMode::View);
  Vm().MainScreenVm().StateChangedCascade();
}

QCoro::Task<> ApplicationService::DoSortClick(SortBy sortBy) {
  Context().Folder()->SearchedList().SearchCriteria().SortBy = sortBy;
  SortRefreshLayout();
  co_return;
}

void ApplicationService::SortRefreshLayout() {
  Context().Folder()->SearchedList().Sort();
  SelectFirstItem();
  if (auto* view = Vm().MainScreenVm().View()) view->StateChangedCascade();
}

QCoro::Task<> ApplicationService::DoSearchClick() {
  SearchSortRefreshLayout();
  co_return;
}

QCoro::Task<> ApplicationService::DoSearchCancelClick() {
  SearchSortRefreshLayout();
  co_return;
}

void ApplicationService::SearchSortRefreshLayout() {
  const auto result = Context().Folder()->SearchedList().SearchAndSort();
  // An invalid pattern keeps the list as it was; the search field says why.
  Vm().MainScreenVm().ListVm().SetSearchErrorMessage(result.IsError() ? result.Message().value_or("") : "");
  SelectFirstItem();
  if (auto* view = Vm().MainScreenVm().View()) view->StateChangedCascade();
}

void ApplicationService::DoSetMessageListWidth(float width) {
  if (width == State().LeftMenuWidth()) return;
  State().SetLeftMenuWidth(width);
  if (auto* view = Vm().MainScreenVm().View()) view->StateChanged();
  LogInfo("List width set");
}

QCoro::Task<> ApplicationService::DoOpenAllSecrets() {
  const auto folder = Context().Folder();
  const auto result = co_await Context().ResourceOpenAllSecrets(*folder);
  if (result.IsError()) {
    co_await ShowMessageBoxAsync(std::string(OperationErrorTitle),
                                 FailureMessage(result.Message().value_or(""), "the secrets stay closed."));
  } else {
    co_await ShowMessageBoxAsync(std::string(OperationInformationTitle),
                                 "Every secret of the folder is open. Select an item to see its secret.");
  }
}

}  // namespace Tavri::App::PasswordManager::Components
