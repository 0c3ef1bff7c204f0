/*
 * Finds the item list's interface behind the view model's generic view, telling a missing view
 * (null) from a wrong one (an exception).
 */
#include "app/viewmodels/ListVm.h"

#include "app/runtime/VorkelComponentBase.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

IItemListView* ListVm::ListView() const {
  if (!View()) return nullptr;
  // The interface has no base in common with the component class, so only a run-time cast can
  // cross over to it.
  auto* list = dynamic_cast<IItemListView*>(View());
  if (!list)
    throw Vorkel::Common::InvalidCastError("The item list's view model is shown by another component.");
  return list;
}

}  // namespace Tavri::App::PasswordManager::Components
