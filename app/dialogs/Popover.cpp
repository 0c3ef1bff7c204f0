#include "app/dialogs/Popover.h"

#include "app/dialogs/IDialogHost.h"

namespace Tavri::App::PasswordManager::Components {

Popover::~Popover() {
  if (HasApp()) {
    IDialogHost::Of(*this).UnregisterPopover(this);
  }
}

void Popover::OnInitialized() { IDialogHost::Of(*this).RegisterPopover(this); }

ViewNode Popover::Render(RenderContext& /*context*/) {
  // Not modal: it sits below the dialogs (a QR dialog may be open while it shows) and blocks nothing.
  ViewNode holder("div");
  holder.Class("tavri-popover").TestId("busy-popover");
  if (!IsVisible) {
    return holder;
  }
  ViewNode card("VCard");
  card.Class("d-flex align-center pa-4").Prop("elevation", 8).Prop("rounded", "lg");
  card.Child(ViewNode("VProgressCircular")
                 .Prop("indeterminate", true)
                 .Prop("color", "primary")
                 .Prop("size", 28)
                 .Class("mr-4"));
  card.Child(ViewNode("div").Class("text-body-1").TestId("busy-message").Child(Message));
  holder.Child(std::move(card));
  return holder;
}

}  // namespace Tavri::App::PasswordManager::Components
