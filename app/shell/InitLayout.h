#pragma once

#include "app/runtime/VorkelLayoutBase.h"

namespace Tavri::App::PasswordManager::Components {

// The plain frame of the pages shown before the vault is open: an app bar without navigation, the page, the
// dialogs and the busy pop-over.
class InitLayout : public VorkelLayoutBase {
 public:
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
