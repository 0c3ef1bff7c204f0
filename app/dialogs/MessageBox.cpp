/*
 * Draws the message box as a tree of title, body and buttons, and turns a click into the dialog's
 * result. Render reads the members that the constructor stored and binds each button to CloseWith,
 * which passes the result to the dialog. The click handlers capture this, so the component must
 * outlive the tree it returned.
 */
#include "app/dialogs/MessageBox.h"

#include "app/dialogs/MessageBoxContent.h"

namespace Tavri::App::PasswordManager::Components {

MessageBox::MessageBox(std::string title, MessageContent content, std::string yesText,
                       std::optional<std::string> noText, std::optional<std::string> cancelText)
    : title_(std::move(title)),
      content_(std::move(content)),
      yesText_(std::move(yesText)),
      noText_(std::move(noText)),
      cancelText_(std::move(cancelText)) {}

void MessageBox::CloseWith(DialogResult result) {
  // The box goes away with its dialog; the reference is let go of last.
  if (const std::shared_ptr<IDialogReference> dialog = dialog_.lock()) {
    // The locked pointer keeps the reference, which owns this component, alive until Close has
    // returned. Without a dialog, or after it has gone, the click does nothing.
    dialog->Close(result);
  }
}

ViewNode MessageBox::Render(RenderContext& /*context*/) {
  ViewNode box("div");
  box.TestId("message-box");
  box.Child(ViewNode("VCardTitle").Class("text-h6 text-wrap").TestId("message-box-title").Child(title_));
  ViewNode body("VCardText");
  body.TestId("message-box-text");
  if (const std::string* text = std::get_if<std::string>(&content_)) {
    body.Child(MessageBoxContent::FromText(*text));
  } else {
    // Passed on without a move, because a later Render needs content_ again.
    body.Child(std::get<ViewNode>(content_));
  }
  box.Child(std::move(body));
  ViewNode actions("VCardActions");
  actions.Child(ViewNode("VSpacer"));
  // Only an absent text leaves the button out; an empty one still draws a button, without a label.
  if (cancelText_) {
    actions.Child(ViewNode("VBtn")
                      .Prop("variant", "text")
                      .TestId("message-box-cancel")
                      .On("click", [this] { CloseWith(DialogResult::Cancel()); })
                      .Child(*cancelText_));
  }
  if (noText_) {
    actions.Child(ViewNode("VBtn")
                      .Prop("variant", "text")
                      .TestId("message-box-no")
                      .On("click", [this] { CloseWith(DialogResult::Ok(false)); })
                      .Child(*noText_));
  }
  // The one button without a condition, so that the box can be answered even when both optional
  // texts are absent.
  actions.Child(ViewNode("VBtn")
                    .Prop("color", "primary")
                    .Prop("variant", "flat")
                    // A box with one answer takes Enter as OK; a question waits for the user to pick one.
                    .Prop("autofocus", !noText_ && !cancelText_)
                    .TestId("message-box-yes")
                    .On("click", [this] { CloseWith(DialogResult::Ok(true)); })
                    .Child(yesText_));
  box.Child(std::move(actions));
  return box;
}

}  // namespace Tavri::App::PasswordManager::Components
