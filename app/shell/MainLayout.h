#pragma once

#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/runtime/VorkelLayoutBase.h"

namespace Tavri::App::PasswordManager::Components {

// The frame of the pages once the vault is open: an app bar with the drawer button, the title, the open
// folder and a menu; a navigation drawer; the page; the dialogs and the busy pop-over.
class MainLayout : public VorkelLayoutBase {
 public:
  static constexpr std::string_view NewItemText = "New item";

  ~MainLayout() override;

  bool DrawerOpen = false;

  void DrawerToggle() { DrawerOpen = !DrawerOpen; }
  // Reopens the vault from the data folder of the settings.
  QCoro::Task<> CheckMailClick();
  // Starts a new item in the details.
  QCoro::Task<> NewMessageClick();
  void TestClick();

  void OnInitialized() override;
  ViewNode Render(RenderContext& context) override;

 private:
  int navigationListener_ = 0;
  ViewNode RenderAppBar();
  ViewNode RenderDrawer(RenderContext& context);
};

}  // namespace Tavri::App::PasswordManager::Components
