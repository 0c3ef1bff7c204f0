#pragma once

#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// Shown while the settings are not confirmed (the first run): the user checks the data folder and the
// relay, and saving creates the folders, stores the settings as confirmed and goes on with the start-up.
class ConfirmSettings : public VorkelComponentBase {
 public:
  static constexpr std::string_view Title = "Welcome to Tavri";
  static constexpr std::string_view Explanation =
      "Check where your vault is kept and which relay connects this computer with your phone. Saving creates "
      "the folders and the settings file.";
  static constexpr std::string_view SaveText = "Save and continue";

  QCoro::Task<> SaveClick();
  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
