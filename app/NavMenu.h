#pragma once

#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The navigation drawer's links: the main page first, then the pages that nothing else opens.
class NavMenu : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
