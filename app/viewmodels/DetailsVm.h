#pragma once

#include <memory>
#include <string>

#include "app/viewmodels/SecretVm.h"
#include "app/viewmodels/ViewModel.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components {

// The details pane's view model: the shown item's four descriptive texts as the user edits them, and the
// secret's view model. The texts reach the item only through SaveIntoDataModel.
class DetailsVm : public ViewModel<Client::ResourceItem> {
 public:
  DetailsVm();

  const std::string* ResourceName() const { return Text(resourceName_); }
  void SetResourceName(std::string value) { resourceName_ = std::move(value); }
  const std::string* ResourceType() const { return Text(resourceType_); }
  void SetResourceType(std::string value) { resourceType_ = std::move(value); }
  const std::string* Notes() const { return Text(notes_); }
  void SetNotes(std::string value) { notes_ = std::move(value); }
  const std::string* Username() const { return Text(username_); }
  void SetUsername(std::string value) { username_ = std::move(value); }

  Components::SecretVm& SecretVm() { return *secretVm_; }
  const std::shared_ptr<Components::SecretVm>& SharedSecretVm() const { return secretVm_; }
  const Components::SecretVm& SecretVm() const { return *secretVm_; }

  bool IsNullModel() const { return !DataModel() || !DataModel()->ResourceInfo(); }
  // The encrypted item file's path; empty when the item has none yet.
  std::string StoredInFilePath() const;
  std::string StoredInFileName() const;
  bool IsStoredInFileAvailable() const;

  std::string GetModeString() const;

  void StateChangedCascade() override;
  void DataModelSet(ModelPtr item, EditMode mode) override;
  void UpdateViewFromData() override;
  void UpdateDataFromView() override;

 private:
  static const std::string* Text(const std::optional<std::string>& value) {
    return value ? &*value : nullptr;
  }

  std::optional<std::string> resourceName_;
  std::optional<std::string> resourceType_;
  std::optional<std::string> notes_;
  std::optional<std::string> username_;
  std::shared_ptr<Components::SecretVm> secretVm_;
};

}  // namespace Tavri::App::PasswordManager::Components
