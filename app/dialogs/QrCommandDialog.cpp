/*
 * Moves the dialog between its views: displayMode_ holds the state, ViewName maps it to a view,
 * and Render draws that view. The click methods and the two mode starters change the state and
 * then call StateChanged, while the plain setters leave that call to their caller. ContinueClick
 * and CancelClick also report to the dialog host, so the component must be attached to its
 * application before they run. The command text and the image made from it are wiped before they
 * are replaced and again on destruction.
 */
#include "app/dialogs/QrCommandDialog.h"

#include <QLocale>
#include <QString>

#include "app/dialogs/IDialogHost.h"
#include "app/dialogs/QrCodeImage.h"
#include "common/crypto/SecretMemory.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using Vorkel::Common::Crypto::SecretMemory;
using Vorkel::Common::Crypto::WipedOnExit;

// Absent, empty and whitespace-only texts all count as blank; " a" does not.
bool IsBlank(const std::optional<std::string>& text) {
  return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

// The wipe has to happen here, before the members' own destructors release their buffers with the
// text still in them.
QrCommandDialog::~QrCommandDialog() {
  SecretMemory::Wipe(qrCodeString_);
  SecretMemory::Wipe(qrImageText_);
  SecretMemory::Wipe(qrImage_);
  SecretMemory::Wipe(userInput_);
}

// Wipes first, because the assignment alone could release the old buffer with its text intact.
// Writing to qrCodeString_ directly would skip that.
void QrCommandDialog::ReplaceQrCodeString(std::string text) {
  SecretMemory::Wipe(qrCodeString_);
  qrCodeString_ = std::move(text);
}

void QrCommandDialog::SetDialog(std::shared_ptr<IDialogReference> dialog) { dialog_ = std::move(dialog); }

// A missing parameter leaves the present text as it is. The value must hold a std::string: any
// other type, a string literal included, makes any_cast throw std::bad_any_cast.
void QrCommandDialog::SetParameters(const ComponentParameters& parameters) {
  const auto found = parameters.find(std::string(QrCodeStringParameter));
  if (found != parameters.end()) {
    ReplaceQrCodeString(std::any_cast<std::string>(found->second));
  }
}

// Also brings the dialog back from the wait or input view. The cached image is left alone here;
// RenderQrView sees that the text has changed and draws a new one.
void QrCommandDialog::SetQrCodeString(const std::string& text) {
  displayMode_ = std::string(QrMode);
  ReplaceQrCodeString(text);
  StateChanged();
}

// The input starts as an empty string, so that a code typed for an earlier pairing does not
// reappear in the field.
void QrCommandDialog::StartUserInputMode() {
  displayMode_ = std::string(InputMode);
  userInput_ = std::string();
  StateChanged();
}

// Normalises the typed code before it is handed over: "  AbC " becomes "abc", and an absent input
// becomes "". The result is stored back into userInput_, so the dialog and the host hold the same
// text.
QCoro::Task<> QrCommandDialog::ContinueClick() {
  const QString typed = QString::fromStdString(userInput_.value_or(std::string())).trimmed();
  userInput_ = QLocale().toLower(typed).toStdString();
  displayMode_ = std::string(WaitMode);
  StateChanged();
  // Comes after the switch to the wait view, so that a view change made by the host in answer is
  // not overwritten.
  IDialogHost::Of(*this).ContinueWithUserInput(*userInput_);
  co_return;
}

void QrCommandDialog::CancelClick() {
  if (const std::shared_ptr<IDialogReference> dialog = dialog_.lock()) {
    dialog->Close(DialogResult::Cancel());
  }
  // Outside the if, so that the polling is cancelled even when the dialog's reference has already
  // gone.
  IDialogHost::Of(*this).PerformCancelQrCodePolling();
}

// Closes with OK true and, unlike CancelClick, does not tell the host to stop polling.
void QrCommandDialog::Submit() {
  if (const std::shared_ptr<IDialogReference> dialog = dialog_.lock()) {
    dialog->Close(DialogResult::Ok(true));
  }
}

// The back and new-user modes have no branch of their own in ViewName, so both end up in the
// "other" view.
QCoro::Task<> QrCommandDialog::BackClick() {
  displayMode_ = std::string(BackMode);
  StateChanged();
  co_return;
}

QCoro::Task<> QrCommandDialog::NewUserClick() {
  displayMode_ = std::string(NewUserMode);
  StateChanged();
  co_return;
}

// A blank mode counts as QR mode, so a dialog whose mode was never set shows the code. The
// comparison is exact: "Wait" with a capital gives "other", not "wait".
std::string QrCommandDialog::ViewName() const {
  if (IsBlank(displayMode_) || *displayMode_ == QrMode) {
    return "qr";
  }
  if (*displayMode_ == WaitMode) {
    return "wait";
  }
  if (*displayMode_ == InputMode) {
    return "input";
  }
  return "other";
}

ViewNode QrCommandDialog::Render(RenderContext& /*context*/) {
  ViewNode container("VCard");
  container.Class("pa-6 tavri-qr-dialog").Prop("elevation", 0).TestId("qr-dialog");
  const std::string view = ViewName();
  if (view == "qr") {
    container.Child(RenderQrView());
  } else if (view == "wait") {
    container.Child(RenderWaitView());
  } else if (view == "input") {
    container.Child(RenderInputView());
  } else {
    container.Child(RenderOtherView());
  }
  return container;
}

// Shared by the QR and wait views. The input view builds its own button with the same test id,
// which stays unique because Render draws one view at a time.
ViewNode QrCommandDialog::CancelButton() {
  ViewNode button("VBtn");
  button.Prop("variant", "tonal")
      .Prop("prependIcon", "mdi-close")
      .TestId("qr-cancel")
      .On("click", [this] { CancelClick(); })
      .Child(std::string(CancelText));
  return button;
}

// Shows the command twice, as an image to scan and as text in the data-qr attribute. Throws what
// PngDataUrl throws when the text does not fit into a QR code.
ViewNode QrCommandDialog::RenderQrView() {
  std::string text = qrCodeString_.value_or(std::string());
  // The guard is tied to the scope, so this working copy is also wiped when PngDataUrl throws
  // below.
  const WipedOnExit<std::string> wipeText(text);
  // Redraws only for a new text, since each StateChanged may render the same one again. The test
  // for an empty image is needed too: an empty command equals the initial qrImageText_ although
  // nothing has been drawn yet.
  if (qrImage_.empty() || qrImageText_ != text) {
    SecretMemory::Wipe(qrImage_);
    SecretMemory::Wipe(qrImageText_);
    qrImage_ = QrCodeImage::PngDataUrl(text, QrSize);
    // Set only after the drawing succeeded. If PngDataUrl throws, both cache members stay empty
    // and the next render tries again.
    qrImageText_ = text;
  }
  std::string attribute = std::string(QrAttributePrefix) + text;
  const WipedOnExit<std::string> wipeAttribute(attribute);
  ViewNode panel("div");
  panel.Class("d-flex flex-column align-center").TestId("qr-view");
  panel.Child(ViewNode("div")
                  .Class("text-h5 mb-2")
                  .Child(std::string(QrHeading) + " ")
                  .Child(ViewNode("span")
                             .Style(std::string("color: ") + (IsDarkTheme() ? "#B39DFF" : "#512BDF") + ";")
                             .Child(std::string(QrHeadingApp))));
  panel.Child(ViewNode("div").Class("text-body-2 mb-4 text-center").Child(std::string(QrCaption)));
  panel.Child(
      ViewNode("div").Class("mb-4").Child(ViewNode("div")
                                              .Prop("data-qr", attribute)
                                              .Child(ViewNode("img")
                                                         .Prop("src", qrImage_)
                                                         .Prop("width", QrSize)
                                                         .Prop("height", QrSize)
                                                         .Prop("alt", "QR code")
                                                         .Style("image-rendering: pixelated; display: block;")
                                                         .TestId("qr-code"))));
  panel.Child(ViewNode("div").Child(CancelButton()));
  return panel;
}

// Reads no state of the dialog. The view changes only when the mode is set anew, so Cancel is the
// one control it offers.
ViewNode QrCommandDialog::RenderWaitView() {
  ViewNode panel("div");
  panel.Class("d-flex flex-column align-center").TestId("qr-wait-view");
  panel.Child(ViewNode("div").Class("text-h5 mb-4").Child(std::string(WaitHeading)));
  panel.Child(
      ViewNode("VProgressCircular").Prop("indeterminate", true).Prop("color", "primary").Class("mb-4"));
  ViewNode stack("div");
  stack.Class("d-flex flex-column align-center text-body-2 mb-4");
  stack.Child(ViewNode("div").Child("The pairing code has been handed over."));
  stack.Child(ViewNode("div").Child("Approve the request on your phone."));
  stack.Child(ViewNode("div").Child("This window closes when your phone answers."));
  panel.Child(std::move(stack));
  // Not left without a way out: the phone may never answer.
  panel.Child(ViewNode("div").Child(CancelButton()));
  return panel;
}

ViewNode QrCommandDialog::RenderInputView() {
  // Centred like the QR and wait views, so that the dialog does not jump sideways between them.
  ViewNode panel("div");
  panel.Class("d-flex flex-column align-center").TestId("qr-input-view");
  panel.Child(ViewNode("div").Class("text-h5 mb-2").Child(std::string(InputHeading)));
  ViewNode block("div");
  block.Style("width: 100%; max-width: 360px;");
  block.Child(ViewNode("div").Class("text-body-2 mb-4 text-center").Child(std::string(InputText)));
  block.Child(ViewNode("VTextField")
                  .Prop("label", std::string(InputLabel))
                  .Prop("variant", "outlined")
                  .Prop("autofocus", true)
                  .Prop("autocomplete", "off")
                  .Prop("spellcheck", false)
                  .TestId("pairing-code")
                  .BindText("modelValue", userInput_,
                            [this](std::optional<std::string> text) {
                              // Has to be read before the move below replaces the text; afterwards
                              // both sides of the comparison would be the same.
                              const bool wasBlank = IsBlank(userInput_);
                              userInput_ = std::move(text);
                              // Continue comes alive (or goes dim) as the field stops (or starts) being
                              // empty.
                              if (IsBlank(userInput_) != wasBlank) StateChanged();
                            })
                  .On("keydown", [this](ViewNode::Value event) -> QCoro::Task<> {
                    // An empty code cannot match the phone's: Enter before typing would only fail the
                    // pairing.
                    if (event.is_object() && event.value("key", std::string()) == "Enter" &&
                        !IsBlank(userInput_)) {
                      // The same path as the Continue button, so that Enter trims, switches the
                      // view and hands the code over in the same way.
                      co_await ContinueClick();
                    }
                  }));
  ViewNode actions("div");
  actions.Class("d-flex justify-center ga-2");
  // The disabled state uses the same blank test as the Enter key, so neither of them hands over an
  // empty code. It is computed at render time, which is why the field's callback has to ask for a
  // new render.
  actions.Child(ViewNode("VBtn")
                    .Prop("color", "primary")
                    .Prop("variant", "flat")
                    .Prop("disabled", IsBlank(userInput_))
                    .TestId("qr-continue")
                    .On("click", [this]() -> QCoro::Task<> { co_await ContinueClick(); })
                    .Child(std::string(ContinueText)));
  actions.Child(ViewNode("VBtn")
                    .Prop("variant", "text")
                    .TestId("qr-cancel")
                    .On("click", [this] { CancelClick(); })
                    .Child(std::string(CancelText)));
  block.Child(std::move(actions));
  panel.Child(std::move(block));
  return panel;
}

ViewNode QrCommandDialog::RenderOtherView() {
  // One code per phone system, each a QR code of the download address that the phone's camera opens.
  const auto storeLink = [](std::string_view platform, std::string_view fragment, std::string_view testId) {
    // The fragment goes only into the encoded text: the two images differ, while title and
    // data-target carry the same plain address. Unlike the command's image, these are drawn anew
    // on each render.
    return ViewNode("div")
        .Class("d-flex flex-column align-center")
        .Prop("title", std::string(AppDownloadTarget))
        .Prop("data-target", std::string(AppDownloadTarget))
        .TestId(std::string(testId))
        .Child(ViewNode("img")
                   .Prop("src", QrCodeImage::PngDataUrl(
                                    std::string(AppDownloadTarget) + std::string(fragment), StoreImageSize))
                   .Prop("width", StoreImageSize)
                   .Prop("height", StoreImageSize)
                   .Prop("alt", std::string(platform))
                   .Style("image-rendering: pixelated; display: block;"))
        .Child(ViewNode("div").Class("text-caption").Child(std::string(platform)));
  };
  ViewNode panel("div");
  panel.Class("d-flex flex-column align-center").TestId("qr-other-view");
  panel.Child(ViewNode("div").Class("text-h5 mb-2").Child(std::string(OtherHeading)));
  ViewNode block("div");
  block.Class("d-flex flex-column align-center");
  block.Child(ViewNode("div").Class("text-body-2 mb-4 text-center").Child(std::string(OtherText)));
  block.Child(ViewNode("div")
                  .Class("d-flex justify-center ga-6 mb-2")
                  .Child(storeLink("Android", "#android", "qr-other-android"))
                  .Child(storeLink("iPhone", "#iphone", "qr-other-iphone")));
  // The address also stands here as readable text, so that it can be typed in where scanning does
  // not work.
  block.Child(ViewNode("div")
                  .Class("text-caption mb-4")
                  .TestId("qr-other-target")
                  .Child(std::string(AppDownloadTarget)));
  // Although labelled Continue, the button gives the dialog a cancelled result.
  block.Child(ViewNode("div").Child(ViewNode("VBtn")
                                        .Prop("color", "primary")
                                        .TestId("qr-other-ok")
                                        // Closing the dialog ends the session's request with it, as
                                        // Cancel does: a request left waiting would wait for ever.
                                        .On("click", [this] { CancelClick(); })
                                        .Child(std::string(ContinueText))));
  panel.Child(std::move(block));
  return panel;
}

}  // namespace Tavri::App::PasswordManager::Components
