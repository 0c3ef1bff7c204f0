#pragma once

#include "app/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The main screen: for now the open folder and how many items it holds.
class MainScreenView : public VorkelComponentBase {
 public:
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
