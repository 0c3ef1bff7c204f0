/*
 * Draws a click counter from three fields and changes them on each click. Rendering binds the
 * button to ButtonOnClick, which raises the count and rebuilds both texts for the next drawing.
 */
#include "app/pages/Index.h"

namespace Tavri::App::PasswordManager::Components::Pages {

void Index::ButtonOnClick() {
  // The count rises before the text is built, so the first click shows "Clicks: 1".
  ++ButtonClicked;
  Text = std::string(ClickedPrefix) + std::to_string(ButtonClicked);
  ButtonText = std::string(ClickedButtonText);
}

ViewNode Index::Render(RenderContext& /*context*/) {
  ViewNode page("div");
  page.Class("pa-6").TestId("index-page");
  page.Child(ViewNode("div").Class("text-h6 mb-2").TestId("index-text").Child(std::string(Heading) + Text));
  page.Child(ViewNode("p").Class("mb-4").Child(std::string(Body)));
  page.Child(ViewNode("VBtn")
                 .Prop("variant", "flat")
                 .Prop("color", "primary")
                 .TestId("index-button")
                 .On("click", [this] { ButtonOnClick(); })
                 .Child(ButtonText));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
