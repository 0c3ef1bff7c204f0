/*
 * Turns the service's list of open dialogs into VDialog frames, each with a card around the
 * dialog's component. When the page reports a frame as closed, the handler closes the dialog's
 * reference, which leaves the list and has the providers redrawn. Provider and service hold raw
 * pointers to each other, so the service has to outlive the provider unless SetService replaces it
 * first.
 */
#include "app/dialogs/DialogProvider.h"

#include "app/dialogs/DialogService.h"
#include "app/runtime/RenderContext.h"

namespace Tavri::App::PasswordManager::Components {

DialogProvider::~DialogProvider() {
  if (service_ != nullptr) {
    service_->RemoveProvider(this);
  }
}

void DialogProvider::SetService(DialogService* service) {
  if (service_ == service) {
    return;
  }
  if (service_ != nullptr) {
    service_->RemoveProvider(this);
  }
  service_ = service;
  if (service_ != nullptr) {
    service_->AddProvider(this);
  }
}

int DialogProvider::WidthPixels(MaxWidth width) {
  switch (width) {
    case MaxWidth::ExtraSmall:
      return 444;
    case MaxWidth::Small:
      return 600;
    case MaxWidth::Medium:
      return 960;
    case MaxWidth::Large:
      return 1280;
    case MaxWidth::ExtraLarge:
      return 1920;
  }
  return 960;
}

ViewNode DialogProvider::Render(RenderContext& context) {
  ViewNode host("div");
  host.Class("tavri-dialogs");
  if (service_ == nullptr) {
    return host;
  }
  // A copy: closing a dialog changes the list.
  const std::vector<std::shared_ptr<DialogService::Reference>> dialogs = service_->OpenDialogs();
  for (const std::shared_ptr<DialogService::Reference>& dialog : dialogs) {
    const DialogOptions& options = dialog->Options();
    // An unset option counts as true here, so the frame is persistent only when the option is
    // explicitly false.
    const bool dismissable = options.CloseOnEscapeOrOutsideClick.value_or(true);
    ViewNode frame("VDialog");
    // The key follows the dialog's number, not its place in the list: when dialog 1 closes, dialog
    // 2 keeps "dialog-2".
    frame.Key("dialog-" + std::to_string(dialog->Number()))
        .Prop("modelValue", true)
        .Prop("persistent", !dismissable)
        .Prop("maxWidth", WidthPixels(options.MaxWidth.value_or(MaxWidth::Medium)))
        .Prop("scrollable", true)
        .Prop("data-testid", "dialog");
    if (dismissable) {
      // The handler must not prolong the dialog's life; once the reference is gone, a late event
      // does nothing.
      std::weak_ptr<DialogService::Reference> weak = dialog;
      frame.On("update:modelValue", [weak](ViewNode::Value open) {
        if (open == false) {
          if (const std::shared_ptr<DialogService::Reference> reference = weak.lock()) {
            reference->Close(DialogResult::Cancel());
          }
        }
      });
    }
    ViewNode card("VCard");
    if (!dialog->Title().empty()) {
      card.Child(ViewNode("VCardTitle").Child(dialog->Title()));
    }
    // Dereferencing is possible because Close takes a dialog off the open list before it gives up
    // the component.
    card.Child(context.Place(*dialog->Dialog()));
    frame.Child(std::move(card));
    host.Child(std::move(frame));
  }
  return host;
}

}  // namespace Tavri::App::PasswordManager::Components
