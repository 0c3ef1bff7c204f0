/*
 * Counts button clicks into the page's texts and draws an empty page.
 */
#include "app/pages/Sentbox.h"

namespace Tavri::App::PasswordManager::Components::Pages {

void Sentbox::ButtonOnClick() {
  // Raised before the text is built, so a click at 0 shows 1.
  ++ButtonClicked;
  Text = std::string(Index::ClickedPrefix) + std::to_string(ButtonClicked);
  ButtonText = std::string(Index::ClickedButtonText);
}

ViewNode Sentbox::Render(RenderContext& /*context*/) {
  return ViewNode("div").Class("tavri-empty-page").TestId("sentbox-page");
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
