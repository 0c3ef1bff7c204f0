#pragma once

#include <string>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The busy indicator: a spinner and a message over the page while a long operation runs. The application
// service shows, hides and fills it; the layout that initialised last holds the registered one.
class Popover : public VorkelComponentBase {
 public:
  ~Popover() override;

  bool IsVisible = false;
  // Held, not drawn.
  std::string Title;
  std::string Message;

  void OnInitialized() override;
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
