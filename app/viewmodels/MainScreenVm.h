#pragma once

#include <memory>

#include "app/runtime/ViewModelBase.h"
#include "app/viewmodels/DetailsVm.h"
#include "app/viewmodels/ListVm.h"

namespace Tavri::App::PasswordManager::Components {

// The main screen's view model: the item list's and the details pane's, which share one DetailsVm.
class MainScreenVm : public ViewModelBase {
 public:
  MainScreenVm();

  Components::ListVm& ListVm() { return *listVm_; }
  const std::shared_ptr<Components::ListVm>& SharedListVm() const { return listVm_; }
  const Components::ListVm& ListVm() const { return *listVm_; }
  Components::DetailsVm& DetailsVm() { return *detailsVm_; }
  const Components::DetailsVm& DetailsVm() const { return *detailsVm_; }
  const std::shared_ptr<Components::DetailsVm>& SharedDetailsVm() const { return detailsVm_; }

  // The list's and the details' views; this view model's own view re-renders itself before it calls this.
  void StateChangedCascade() override;

 private:
  std::shared_ptr<Components::DetailsVm> detailsVm_;
  std::shared_ptr<Components::ListVm> listVm_;
};

}  // namespace Tavri::App::PasswordManager::Components
