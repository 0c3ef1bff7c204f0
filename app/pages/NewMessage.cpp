/*
 * Draws one empty div that carries a class and a test id, whatever the context.
 */
#include "app/pages/NewMessage.h"

namespace Tavri::App::PasswordManager::Components::Pages {

ViewNode NewMessage::Render(RenderContext& /*context*/) {
  return ViewNode("div").Class("tavri-empty-page").TestId("new-message-page");
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
