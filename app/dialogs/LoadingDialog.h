/*
 * Holds a message text and a link to the dialog that shows it, for a content component that its
 * dialog can render and close.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/dialogs/IDialogService.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// A small message dialog with Cancel and OK.
class LoadingDialog : public VorkelComponentBase, public IDialogContent {
 public:
  static constexpr std::string_view OkText = "OK";

  std::string Message;

  void SetDialog(std::shared_ptr<IDialogReference> dialog) override { dialog_ = std::move(dialog); }
  void Submit();
  void Cancel();
  void SetMessage(const std::string& text) { Message = text; }
  void Log(const std::string& text) const;

  ViewNode Render(RenderContext& context) override;

 private:
  // Weak, so this component does not keep its dialog alive; lock it and test for null before each
  // use.
  std::weak_ptr<IDialogReference> dialog_;
};

}  // namespace Tavri::App::PasswordManager::Components
