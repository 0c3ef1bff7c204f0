/*
 * Reaches the dialog host by a checked cast across from the component host that the same object
 * implements.
 */
#include "app/dialogs/IDialogHost.h"

#include "app/runtime/IComponentHost.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

IDialogHost& IDialogHost::Of(const VorkelComponentBase& component) {
  return dynamic_cast<IDialogHost&>(component.Host());
}

}  // namespace Tavri::App::PasswordManager::Components
