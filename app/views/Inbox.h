#pragma once

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The main page: the item browser.
class Inbox : public VorkelComponentBase {
 public:
  std::string ClassName() const override { return "Inbox"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
