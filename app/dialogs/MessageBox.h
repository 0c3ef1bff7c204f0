#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/dialogs/IDialogService.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// A modal message box: a title, a content and up to three buttons. Yes closes it with OK true, No with OK
// false, Cancel with a cancel result.
class MessageBox : public VorkelComponentBase, public IDialogContent {
 public:
  MessageBox(std::string title, MessageContent content, std::string yesText,
             std::optional<std::string> noText, std::optional<std::string> cancelText);

  void SetDialog(std::shared_ptr<IDialogReference> dialog) override { dialog_ = std::move(dialog); }
  ViewNode Render(RenderContext& context) override;

 private:
  void CloseWith(DialogResult result);

  std::string title_;
  MessageContent content_;
  std::string yesText_;
  std::optional<std::string> noText_;
  std::optional<std::string> cancelText_;
  // Weak: the dialog's reference owns this component.
  std::weak_ptr<IDialogReference> dialog_;
};

}  // namespace Tavri::App::PasswordManager::Components
