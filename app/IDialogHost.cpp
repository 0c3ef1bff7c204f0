/*
 * Gets a component's dialog host by casting its general host, which throws std::bad_cast if that
 * host is no IDialogHost.
 */
#include "app/IDialogHost.h"

#include "app/IComponentHost.h"
#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

IDialogHost& IDialogHost::Of(const VorkelComponentBase& component) {
  return dynamic_cast<IDialogHost&>(component.Host());
}

}  // namespace Tavri::App::PasswordManager::Components
