#include "app/hybrid/AppRoutes.h"

#include "app/ApplicationService.h"
#include "app/ConfirmSettings.h"
#include "app/Init.h"
#include "app/SettingsPage.h"
#include "app/pages/About.h"
#include "app/pages/Backup.h"
#include "app/pages/Demo.h"
#include "app/pages/Export.h"
#include "app/pages/Import.h"
#include "app/pages/Index.h"
#include "app/pages/NewMessage.h"
#include "app/pages/Restore.h"
#include "app/pages/Sentbox.h"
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
      .Add<Components::Pages::Settings>(std::string(ApplicationService::SettingsRoute), PageLayout::Main)
      .Add<Components::Pages::Export>(std::string(ApplicationService::ExportRoute), PageLayout::Main)
      .Add<Components::Pages::Import>(std::string(ApplicationService::ImportRoute), PageLayout::Main)
      .Add<Components::Pages::Backup>(std::string(ApplicationService::BackupRoute), PageLayout::Main)
      .Add<Components::Pages::Restore>(std::string(ApplicationService::RestoreRoute), PageLayout::Main)
      .Add<Components::Pages::About>(std::string(ApplicationService::AboutRoute), PageLayout::Main)
      // Sample pages, reached only through the navigation menu's closed group.
      .Add<Components::Pages::Demo>("demo", PageLayout::Main)
      .Add<Components::Pages::Index>("counter", PageLayout::Main)
      .Add<Components::Pages::Sentbox>(std::string(ApplicationService::SentboxRoute), PageLayout::Main)
      .Add<Components::Pages::NewMessage>("new-message", PageLayout::Main);
  return routes;
}

}  // namespace Tavri::App::PasswordManager::Hybrid
