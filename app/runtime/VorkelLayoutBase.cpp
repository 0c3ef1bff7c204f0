/*
 * Lends layouts their body fragment and a StateChanged without logging, which hides the base's
 * non-virtual one: a call through a base reference still logs.
 */
#include "app/runtime/VorkelLayoutBase.h"

#include "app/runtime/Renderer.h"

namespace Tavri::App::PasswordManager::Components {

ViewNode VorkelLayoutBase::RenderBody(RenderContext& context) const {
  if (body_) {
    return body_(context);
  }
  return ViewNode("div");
}

void VorkelLayoutBase::StateChanged() {
  if (OwningRenderer() != nullptr) {
    OwningRenderer()->RequestRender(*this);
  }
}

}  // namespace Tavri::App::PasswordManager::Components
