#include "app/views/MainScreenView.h"

#include "app/ApplicationService.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode MainScreenView::Render(RenderContext& /*context*/) {
  ViewNode sheet("VSheet");
  sheet.Class("pa-8").Prop("rounded", "lg").Prop("elevation", 1).TestId("main-screen");
  const std::shared_ptr<Client::Folder>& folder = Context().Folder();
  const std::size_t count = folder ? folder->SearchedList().AllItems().size() : 0;
  sheet.Child(ViewNode("div").Class("text-h5 mb-2").Child("Your vault"));
  sheet.Child(ViewNode("div")
                  .Class("text-body-2 mb-4")
                  .TestId("main-folder")
                  .Child(folder ? folder->FolderPath() : ""));
  sheet.Child(ViewNode("div")
                  .Class("text-body-1")
                  .TestId("main-item-count")
                  .Child(count == 0 ? std::string("No items")
                                    : std::to_string(count) + (count == 1 ? " item" : " items")));
  return sheet;
}

}  // namespace Tavri::App::PasswordManager::Components
