/*
 * Shows a busy overlay with a spinner and a message, and registers itself with the application
 * service for as long as it lives.
 */
#include "app/Popover.h"

#include "app/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

Popover::~Popover() {
  // A popover without an application service never registered, so there is nothing to undo.
  if (HasApp()) {
    App().UnregisterPopover(this);
  }
}

void Popover::OnInitialized() { App().RegisterPopover(this); }

ViewNode Popover::Render(RenderContext& /*context*/) {
  ViewNode overlay("VOverlay");
  overlay.Prop("modelValue", IsVisible)
      .Prop("persistent", true)
      .Prop("contained", false)
      .Prop("scrim", "rgba(0,0,0,0.25)")
      .Class("align-center justify-center tavri-popover")
      .TestId("busy-popover");
  ViewNode card("VCard");
  card.Class("pa-6 d-flex flex-column align-center").Prop("elevation", 8).Prop("minWidth", 260);
  card.Child(
      ViewNode("VProgressCircular").Prop("indeterminate", true).Prop("color", "primary").Prop("size", 48));
  card.Child(ViewNode("div").Class("mt-4 text-body-1").TestId("busy-message").Child(Message));
  overlay.Child(std::move(card));
  return overlay;
}

}  // namespace Tavri::App::PasswordManager::Components
