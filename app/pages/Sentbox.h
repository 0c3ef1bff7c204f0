#pragma once

#include <cstdint>
#include <string>

#include "app/pages/Index.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// Keeps the click counter's state but shows nothing of it.
class Sentbox : public VorkelComponentBase {
 public:
  std::string Text{Index::InitialText};
  std::string ButtonText{Index::InitialButtonText};
  std::int32_t ButtonClicked = 0;

  void ButtonOnClick();
  std::string ClassName() const override { return "Sentbox"; }
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
