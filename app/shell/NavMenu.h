#pragma once

#include <string_view>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// The navigation drawer's links: the main page first, then the pages that nothing else opens.
class NavMenu : public VorkelComponentBase {
 public:
  // The captions that also name the pages in the window's title.
  static constexpr std::string_view InboxCaption = "Items";
  static constexpr std::string_view BackupCaption = "Backup";
  static constexpr std::string_view RestoreCaption = "Restore";
  static constexpr std::string_view SettingsCaption = "Settings";
  static constexpr std::string_view AboutCaption = "About";

  ViewNode Render(RenderContext& context) override;
};

}  // namespace Tavri::App::PasswordManager::Components
