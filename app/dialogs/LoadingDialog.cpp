/*
 * Shows a message with a cancel and an OK button and reports the choice through the dialog's
 * reference. Either button closes the reference, and whoever waits for its result goes on from
 * there. The reference is held weakly, because it owns this component in turn.
 */
#include "app/dialogs/LoadingDialog.h"

#include <QDateTime>
#include <iostream>

#include "app/dialogs/QrCommandDialog.h"
#include "app/runtime/IComponentHost.h"

namespace Tavri::App::PasswordManager::Components {

void LoadingDialog::Submit() {
  // When the reference is already gone there is nobody to tell, and the click has no effect.
  if (const std::shared_ptr<IDialogReference> dialog = dialog_.lock()) {
    dialog->Close(DialogResult::Ok(true));
  }
}

void LoadingDialog::Cancel() {
  if (const std::shared_ptr<IDialogReference> dialog = dialog_.lock()) {
    dialog->Close(DialogResult::Cancel());
  }
}

void LoadingDialog::Log(const std::string& text) const {
  // Each entry is one line: local time to the second, the separator, then the text; endl flushes
  // it at once.
  std::cout << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()
            << IComponentHost::LogSeparator << text << std::endl;
}

ViewNode LoadingDialog::Render(RenderContext& /*context*/) {
  ViewNode box("div");
  box.TestId("loading-dialog");
  box.Child(ViewNode("VCardText").Class("pa-6").Child(ViewNode("div").Child(Message)));
  box.Child(ViewNode("VCardActions")
                .Children({
                    ViewNode("VSpacer"),
                    ViewNode("VBtn")
                        .Prop("variant", "text")
                        .On("click", [this] { Cancel(); })
                        .Child(std::string(QrCommandDialog::CancelText)),
                    ViewNode("VBtn")
                        .Prop("color", "primary")
                        .Prop("variant", "flat")
                        .On("click", [this] { Submit(); })
                        .Child(std::string(OkText)),
                }));
  return box;
}

}  // namespace Tavri::App::PasswordManager::Components
