/*
 * Copies an item's descriptive texts into editable fields and back, and keeps the secret's view
 * model on the same item. DataModelSet brings an item in and refreshes both views;
 * UpdateDataFromView writes the edits back and then lets the secret do the same. An item without
 * resource information is treated as no item.
 */
#include "app/viewmodels/DetailsVm.h"

#include <filesystem>

#include "app/runtime/VorkelComponentBase.h"
#include "common/crypto/StringExtensions.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

// Starts with an empty new item, but the four texts stay unset and the secret's view model has no
// model until DataModelSet runs.
DetailsVm::DetailsVm() : secretVm_(std::make_shared<Components::SecretVm>()) {
  auto item = std::make_shared<Client::ResourceItem>();
  item->PrepareObjects();
  SetDataModel(std::move(item));
  SetMode(EditMode::New);
}

std::string DetailsVm::StoredInFilePath() const {
  if (IsNullModel()) return {};
  return DataModel()->ResourceInfo()->TavriFile().value_or("");
}

std::string DetailsVm::StoredInFileName() const {
  const std::string path = StoredInFilePath();
  if (IsBlank(path)) return {};
  // Keeps the last path component: "/home/u/Bank.txt" gives "Bank.txt".
  return std::filesystem::path(path).filename().string();
}

bool DetailsVm::IsStoredInFileAvailable() const { return !IsBlank(StoredInFilePath()); }

std::string DetailsVm::GetModeString() const {
  switch (Mode()) {
    case EditMode::New:
      return "New item";
    case EditMode::View:
      return IsNullModel() ? "No item selected" : "Viewing";
    case EditMode::Edit:
      return "Editing";
  }
  // Reached when the mode holds a number outside the enumeration, such as 7.
  return "Unknown mode";
}

void DetailsVm::StateChangedCascade() {
  StateChanged();
  if (secretVm_) secretVm_->StateChanged();
}

void DetailsVm::DataModelSet(ModelPtr item, EditMode mode) {
  // The item is copied here, not moved, because the next line still reads it.
  ViewModel::DataModelSet(item, mode);
  secretVm_->DataModelSet(item ? item->ResourceInfo() : nullptr, mode);
  StateChangedCascade();
}

void DetailsVm::UpdateViewFromData() {
  // With no item the texts become empty strings rather than unset, so the getters return a pointer
  // to "" and not null.
  const Client::ResourceInfo* info = DataModel() ? DataModel()->ResourceInfo().get() : nullptr;
  resourceName_ = info ? info->Name() : "";
  resourceType_ = info ? info->Type() : "";
  username_ = info ? info->Username() : "";
  notes_ = info ? info->Notes() : "";
}

void DetailsVm::UpdateDataFromView() {
  auto& info = *DataModel()->ResourceInfo();
  const std::string name = resourceName_.value_or("");
  const std::string username = username_.value_or("");
  // Compared before the setters below overwrite the old values; afterwards no difference would be
  // left. The comparison is exact, so "Bank" to "bank" counts, while type and notes do not.
  info.SetIsAssociatedDataModified(info.Name() != name || info.Username() != username);
  info.SetName(name);
  info.SetType(resourceType_.value_or(""));
  info.SetUsername(username);
  info.SetNotes(notes_.value_or(""));
  if (secretVm_) secretVm_->UpdateDataFromView();
}

}  // namespace Tavri::App::PasswordManager::Components
