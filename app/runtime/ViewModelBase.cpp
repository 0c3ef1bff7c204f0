/*
 * Forwards a view model's change notices to the component that shows it, and drops them while
 * there is none.
 */
#include "app/runtime/ViewModelBase.h"

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::StateChanged() {
  if (view_ != nullptr) {
    view_->StateChanged();
  }
}

QCoro::Task<> ViewModelBase::StateChangedAsync() {
  // Without a view the task simply completes.
  if (view_ != nullptr) {
    co_await view_->StateChangedAsync();
  }
}

void ViewModelBase::StateChangedCascade() {
  if (view_ != nullptr) {
    view_->StateChangedCascade();
  }
}

}  // namespace Tavri::App::PasswordManager::Components
