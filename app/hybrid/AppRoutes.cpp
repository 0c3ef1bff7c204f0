#include "app/hybrid/AppRoutes.h"

#include "app/ApplicationService.h"
#include "app/ConfirmSettings.h"
#include "app/Init.h"
#include "app/SettingsPage.h"
#include "app/views/Inbox.h"

namespace Tavri::App::PasswordManager::Hybrid {

using Components::ApplicationService;
using Components::PageLayout;

Components::RouteTable AppRoutes::Make() {
  Components::RouteTable routes;
  routes.Add<Components::Init>(std::string(ApplicationService::InitRoute), PageLayout::Init)
      .Add<Components::ConfirmSettings>(std::string(ApplicationService::ConfirmSettingsRoute),
                                        PageLayout::Init)
      .Add<Components::Inbox>(std::string(ApplicationService::InboxRoute), PageLayout::Main)
      .Add<Components::Pages::Settings>(std::string(ApplicationService::SettingsRoute), PageLayout::Main);
  return routes;
}

}  // namespace Tavri::App::PasswordManager::Hybrid
