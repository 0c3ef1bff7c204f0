/*
 * Owns the main screen's view model and answers mode questions by forwarding them to the details
 * view model below it. No mode is stored here, so the root and the details pane cannot disagree.
 */
#pragma once

#include <memory>

#include "app/runtime/ViewModelBase.h"
#include "app/viewmodels/EditMode.h"
#include "app/viewmodels/MainScreenVm.h"

namespace Tavri::App::PasswordManager::Components {

// The root of the view-model tree that the application service holds. Its mode is the details pane's.
class ApplicationVm : public ViewModelBase {
 public:
  ApplicationVm() : mainScreenVm_(std::make_shared<Components::MainScreenVm>()) {}

  Components::MainScreenVm& MainScreenVm() { return *mainScreenVm_; }
  const Components::MainScreenVm& MainScreenVm() const { return *mainScreenVm_; }
  // Hands out shared ownership, for callers that must keep the view model alive beyond a
  // replacement by SetMainScreenVm.
  const std::shared_ptr<Components::MainScreenVm>& SharedMainScreenVm() const { return mainScreenVm_; }
  void SetMainScreenVm(std::shared_ptr<Components::MainScreenVm> vm) { mainScreenVm_ = std::move(vm); }

  // Read through the tree on each call, so after SetMainScreenVm the answer comes from the new
  // tree's details.
  EditMode Mode() const { return mainScreenVm_->DetailsVm().Mode(); }
  void SetMode(EditMode mode) { mainScreenVm_->DetailsVm().SetMode(mode); }
  bool IsNew() const { return Mode() == EditMode::New; }
  bool IsView() const { return Mode() == EditMode::View; }
  bool IsEdit() const { return Mode() == EditMode::Edit; }

 private:
  std::shared_ptr<Components::MainScreenVm> mainScreenVm_;
};

}  // namespace Tavri::App::PasswordManager::Components
