#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs/IDialogService.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The modal dialog of one request to the phone: it shows the QR command as a QR code, asks for the pairing
// code when the session pairs, shows a waiting view once the code is handed over, and lets the user cancel.
// It closes only through Cancel or the application service's hide, each of which ends a pending wait.
class QrCommandDialog : public VorkelComponentBase, public IDialogContent {
 public:
  static constexpr std::string_view QrCodeStringParameter = "QrCodeString";

  static constexpr std::string_view QrMode = "qr";
  static constexpr std::string_view WaitMode = "wait";
  static constexpr std::string_view InputMode = "input";
  static constexpr std::string_view BackMode = "back";
  static constexpr std::string_view NewUserMode = "new-user";

  static constexpr std::string_view CancelText = "Cancel";
  static constexpr std::string_view ContinueText = "Continue";
  static constexpr std::string_view QrHeading = "Scan with";
  static constexpr std::string_view QrHeadingApp = "Tavri";
  static constexpr std::string_view QrCaption =
      "Open the Tavri app on your phone and scan this code. The request waits for your phone's answer.";
  static constexpr std::string_view QrAttributePrefix = "qr:";
  static constexpr int QrSize = 300;
  static constexpr std::string_view WaitHeading = "Waiting for your phone";
  static constexpr std::string_view InputHeading = "Pair your phone";
  static constexpr std::string_view InputText =
      "Your phone shows a pairing code. Type it here to pair this computer with your phone.";
  static constexpr std::string_view InputLabel = "Pairing code";
  static constexpr std::string_view OtherHeading = "Get the Tavri app";
  static constexpr std::string_view OtherText =
      "Install the Tavri app on your phone from your phone's app store, then try again.";
  // Where both store images lead; the page opens no address, so the images show it instead of opening it.
  static constexpr std::string_view AppDownloadTarget = "https://tavri.app/get";
  static constexpr int StoreImageSize = 120;

  QrCommandDialog() = default;
  QrCommandDialog(const QrCommandDialog&) = delete;
  QrCommandDialog& operator=(const QrCommandDialog&) = delete;
  // The command text holds the session's key: the copies this dialog keeps and its working copies are
  // overwritten when they go. The drawn tree, and the page, hold the text as shown (the QR image and the
  // element's attribute) for as long as the dialog is on screen.
  ~QrCommandDialog() override;

  std::shared_ptr<IDialogReference> Dialog() const { return dialog_.lock(); }
  void SetDialog(std::shared_ptr<IDialogReference> dialog) override;

  const std::optional<std::string>& QrCodeString() const { return qrCodeString_; }
  const std::optional<std::string>& UserInput() const { return userInput_; }
  void SetUserInput(std::optional<std::string> text) { userInput_ = std::move(text); }
  const std::optional<std::string>& DisplayMode() const { return displayMode_; }
  void SetDisplayMode(std::optional<std::string> mode) { displayMode_ = std::move(mode); }

  void SetParameters(const ComponentParameters& parameters) override;

  void SetQrCodeString(const std::string& text);
  void StartUserInputMode();
  QCoro::Task<> ContinueClick();
  void CancelClick();
  void Submit();
  QCoro::Task<> BackClick();
  QCoro::Task<> NewUserClick();

  // The view that DisplayMode selects: "qr", "wait", "input" or "other".
  std::string ViewName() const;

  ViewNode Render(RenderContext& context) override;

 private:
  ViewNode RenderQrView();
  ViewNode RenderWaitView();
  ViewNode RenderInputView();
  ViewNode RenderOtherView();
  ViewNode CancelButton();
  void ReplaceQrCodeString(std::string text);

  // Weak: the dialog's reference owns this component.
  std::weak_ptr<IDialogReference> dialog_;
  std::optional<std::string> qrCodeString_;
  std::optional<std::string> userInput_;
  std::optional<std::string> displayMode_;
  // The QR code image of qrCodeString_, made once per text.
  std::string qrImageText_;
  std::string qrImage_;
};

}  // namespace Tavri::App::PasswordManager::Components
