#pragma once

#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The main page: the main screen with the application's main-screen view model.
class Inbox : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
