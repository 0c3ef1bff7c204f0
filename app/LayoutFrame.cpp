/*
 * Builds the parts that a window layout shows around its page: title, open folder's path, dialog
 * provider and busy popover.
 */
#include "app/LayoutFrame.h"

#include "app/ApplicationService.h"
#include "app/DialogProvider.h"
#include "app/DialogService.h"
#include "app/Popover.h"
#include "app/RenderContext.h"
#include "vault/PwmContext.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Components {

std::string LayoutFrame::Title() {
  return std::string(TitlePrefix) + std::string(ApplicationService::AppTitle) + std::string(TitleSuffix);
}

std::string LayoutFrame::FolderText(const ApplicationService& app) {
  const std::shared_ptr<Client::Folder>& folder = app.Context().Folder();
  // The placeholder path marks a context whose vault has not been opened yet; it is no real
  // location, so nothing is shown for it.
  if (!folder || folder->FolderPath() == Client::VaultNames::kPlaceholderFolderPath) {
    return "";
  }
  return folder->FolderPath();
}

ViewNode LayoutFrame::DialogHost(RenderContext& context, ApplicationService& app) {
  // The pointer cast gives null for any other kind of dialog service, and the provider is then
  // handed that null.
  auto* service = dynamic_cast<DialogService*>(&app.DialogService());
  return context.Child<DialogProvider>("dialogs",
                                       [service](DialogProvider& provider) { provider.SetService(service); });
}

ViewNode LayoutFrame::BusyPopover(RenderContext& context) { return context.Child<Popover>("popover"); }

}  // namespace Tavri::App::PasswordManager::Components
