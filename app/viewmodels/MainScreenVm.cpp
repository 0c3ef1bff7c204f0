/*
 * Creates the two halves of the main screen around one details object and passes refreshes on to
 * the list first, then the details.
 */
#include "app/viewmodels/MainScreenVm.h"

namespace Tavri::App::PasswordManager::Components {

// The details member is declared before the list, so it is ready when the list's initializer
// shares it.
MainScreenVm::MainScreenVm()
    : detailsVm_(std::make_shared<Components::DetailsVm>()),
      listVm_(std::make_shared<Components::ListVm>(detailsVm_)) {}

void MainScreenVm::StateChangedCascade() {
  if (listVm_) listVm_->StateChangedCascade();
  if (detailsVm_) detailsVm_->StateChangedCascade();
}

}  // namespace Tavri::App::PasswordManager::Components
