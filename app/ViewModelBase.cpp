/*
 * Passes a view model's render requests on to its attached component, and drops them while none is
 * attached.
 */
#include "app/ViewModelBase.h"

#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::StateChanged() {
  if (view_) view_->StateChanged();
}

void ViewModelBase::StateChangedCascade() {
  if (view_) view_->StateChangedCascade();
}

}  // namespace Tavri::App::PasswordManager::Components
