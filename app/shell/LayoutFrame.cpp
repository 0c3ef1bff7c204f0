/*
 * Builds the shared layout parts from the service and render context it is given, and keeps no
 * state of its own.
 */
#include "app/shell/LayoutFrame.h"

#include "app/dialogs/DialogProvider.h"
#include "app/dialogs/DialogService.h"
#include "app/dialogs/Popover.h"
#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {

std::string LayoutFrame::Title() {
  return std::string(TitlePrefix) + std::string(ApplicationService::AppTitle) + std::string(TitleSuffix);
}

std::string LayoutFrame::FolderText(const ApplicationService& app) {
  const std::shared_ptr<Client::Folder>& folder = app.Context().Folder();
  // A placeholder path stands in the context until a vault is opened, and it must not be shown as
  // a folder.
  if (!folder || folder->FolderPath() == Client::VaultNames::kPlaceholderFolderPath) {
    return "";
  }
  return folder->FolderPath();
}

ViewNode LayoutFrame::DialogHost(RenderContext& context, ApplicationService& app) {
  // The cast gives null when the dialog service is of another type, and the provider is then
  // handed that null.
  auto* service = dynamic_cast<DialogService*>(&app.DialogService());
  return context.Child<DialogProvider>("dialogs",
                                       [service](DialogProvider& provider) { provider.SetService(service); });
}

ViewNode LayoutFrame::BusyPopover(RenderContext& context) { return context.Child<Popover>("popover"); }

}  // namespace Tavri::App::PasswordManager::Components
