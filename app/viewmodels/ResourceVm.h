#pragma once

#include <memory>

#include "app/runtime/ViewModelBase.h"
#include "app/viewmodels/DetailsVm.h"

namespace Tavri::App::PasswordManager::Components {

// A view model of one item for a component of its own; the main screen uses the shared details instead.
class ResourceVm : public ViewModelBase {
 public:
  const std::shared_ptr<Components::DetailsVm>& DetailsVm() const { return detailsVm_; }
  void SetDetailsVm(std::shared_ptr<Components::DetailsVm> vm) { detailsVm_ = std::move(vm); }

 private:
  std::shared_ptr<Components::DetailsVm> detailsVm_;
};

}  // namespace Tavri::App::PasswordManager::Components
