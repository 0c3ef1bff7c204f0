/*
 * Declares a component that adds no state to its base, only its name and its drawing.
 */
#pragma once

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// An empty page.
class NewMessage : public VorkelComponentBase {
 public:
  std::string ClassName() const override { return "NewMessage"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
