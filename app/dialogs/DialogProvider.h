#pragma once

#include "app/dialogs/IDialogService.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

class DialogService;

// Draws the open dialogs of the dialog service, each modal over the page. A dialog whose options allow it
// closes on Escape or a click beside it, with a cancel result; the others ignore both.
class DialogProvider : public VorkelComponentBase {
 public:
  ~DialogProvider() override;

  void SetService(DialogService* service);
  ViewNode Render(RenderContext& context) override;

  // The pixel width of each maximum width.
  static int WidthPixels(MaxWidth width);

 private:
  DialogService* service_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Components
