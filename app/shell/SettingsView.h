#pragma once

#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The settings editor: the data folder, the relay domain and the relay address, bound straight to the
// application's settings. The API key is never shown. Nothing is saved here; the page's button saves.
class SettingsView : public VorkelComponentBase {
 public:
  static constexpr std::string_view DataPathLabel = "Data folder";
  static constexpr std::string_view DomainLabel = "Relay domain";
  static constexpr std::string_view RelayLabel = "Relay address";

  bool ReadOnly = false;

  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
