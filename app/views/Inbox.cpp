/*
 * Draws the main page as a padded container around a single main screen view, whose setup callback
 * hands it the application's shared main screen view model.
 */
#include "app/views/Inbox.h"

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/views/MainScreenView.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode Inbox::Render(RenderContext& context) {
  return ViewNode("div")
      .Class("tavri-inbox pa-4")
      .TestId("main-page")
      .Child(context.Child<MainScreenView>(
          "main", [this](MainScreenView& view) { view.SetViewModel(App().Vm().SharedMainScreenVm()); }));
}

}  // namespace Tavri::App::PasswordManager::Components
