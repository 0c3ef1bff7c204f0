#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/runtime/RouteTable.h"
#include "app/runtime/VorkelComponentBase.h"
#include "app/service/AuthenticationState.h"

namespace Tavri::App::PasswordManager::Components {

// The root component: the theme, the authentication state and the router, which frames each page in its
// layout. At its start it registers with the application service and opens the initialisation page.
class App : public VorkelComponentBase {
 public:
  static constexpr std::string_view NotFoundTitle = "Page not found";
  static constexpr std::string_view NotFoundText = "There is nothing at this address.";
  static constexpr int DrawerWidth = 260;
  // The page's own root element: after each navigation the keyboard focus moves there, so that the next Tab
  // starts inside the new page and a screen reader reads it, instead of staying on the menu entry clicked.
  static constexpr std::string_view FocusSelector = ".tavri-content > *";
  static constexpr std::string_view WindowTitleSeparator = " - ";
  // Longer addresses from the page's location are no route of ours and are not followed.
  static constexpr std::size_t MaxAddressLength = 2048;

  explicit App(const RouteTable& routes);
  ~App() override;

  // The state asked for at the first render; it stays for the run unless the provider announces a change.
  const std::optional<AuthenticationState>& AuthenticationStateReference() const { return authState_; }

  void OnInitialized() override;
  QCoro::Task<> OnInitializedAsync() override;
  void OnParametersSet() override;
  QCoro::Task<> OnParametersSetAsync() override;
  ViewNode Render(RenderContext& context) override;

  // The window's title on a page of that route (none: an address that no page declares).
  static std::string WindowTitle(const RouteTable::Route* route);

 private:
  ApplicationService& Service() const { return VorkelComponentBase::App(); }
  ViewNode RenderNavigationServices(const RouteTable::Route* route);
  static bool IsStartUpPage(const RouteTable::Route* route);

  const RouteTable& routes_;
  std::optional<AuthenticationState> authState_;
  int navigationListener_ = 0;
  bool listeningToAuth_ = false;
};

}  // namespace Tavri::App::PasswordManager::Components
