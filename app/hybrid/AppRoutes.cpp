/*
 * Builds the table that ties each page component to its route, its layout and its title. Make()
 * chains one Add call per page on a local table and returns it; main then passes it to the root
 * component, which is mounted when the page is first ready. The pages shown before the main ones,
 * Init and ConfirmSettings, take the Init layout, and the others take Main. Most routes and many
 * titles are constants of the classes that own them, so a text changed there changes here too.
 */
#include "app/hybrid/AppRoutes.h"

#include "app/pages/About.h"
#include "app/pages/Backup.h"
#include "app/pages/Demo.h"
#include "app/pages/Export.h"
#include "app/pages/Import.h"
#include "app/pages/Index.h"
#include "app/pages/NewMessage.h"
#include "app/pages/Restore.h"
#include "app/pages/Sentbox.h"
#include "app/service/ApplicationService.h"
#include "app/shell/ConfirmSettings.h"
#include "app/shell/Init.h"
#include "app/shell/NavMenu.h"
#include "app/shell/SettingsPage.h"
#include "app/views/Inbox.h"

namespace Tavri::App::PasswordManager::Hybrid {

using Components::ApplicationService;
using Components::PageLayout;

namespace {

// Titles for the pages below that take none from a page class or from NavMenu. A string_view does
// not become a std::string by itself, so each use spells out the conversion.
constexpr std::string_view StartingTitle = "Starting";
constexpr std::string_view CounterTitle = "Counter";
constexpr std::string_view SentTitle = "Sent items";
constexpr std::string_view EmptyPageTitle = "New message";

}  // namespace

Components::RouteTable AppRoutes::Make() {
  Components::RouteTable routes;
  // A page needs its own Add here to be in the table. The routes "demo", "counter" and
  // "new-message" are literals, so whoever renames one must also change the places that set it as
  // an address.
  routes
      .Add<Components::Init>(std::string(ApplicationService::InitRoute), PageLayout::Init,
                             std::string(StartingTitle))
      .Add<Components::ConfirmSettings>(std::string(ApplicationService::ConfirmSettingsRoute),
                                        PageLayout::Init, std::string(Components::ConfirmSettings::Title))
      .Add<Components::Inbox>(std::string(ApplicationService::InboxRoute), PageLayout::Main,
                              std::string(Components::NavMenu::InboxCaption))
      .Add<Components::Pages::Settings>(std::string(ApplicationService::SettingsRoute), PageLayout::Main,
                                        std::string(Components::NavMenu::SettingsCaption))
      .Add<Components::Pages::Export>(std::string(ApplicationService::ExportRoute), PageLayout::Main,
                                      std::string(Components::Pages::Export::Title))
      .Add<Components::Pages::Import>(std::string(ApplicationService::ImportRoute), PageLayout::Main,
                                      std::string(Components::Pages::Import::Title))
      .Add<Components::Pages::Backup>(std::string(ApplicationService::BackupRoute), PageLayout::Main,
                                      std::string(Components::NavMenu::BackupCaption))
      .Add<Components::Pages::Restore>(std::string(ApplicationService::RestoreRoute), PageLayout::Main,
                                       std::string(Components::NavMenu::RestoreCaption))
      .Add<Components::Pages::About>(std::string(ApplicationService::AboutRoute), PageLayout::Main,
                                     std::string(Components::NavMenu::AboutCaption))
      // Sample pages: no control opens them; their addresses do (the browser tests set them in the location).
      .Add<Components::Pages::Demo>("demo", PageLayout::Main, std::string(Components::Pages::Demo::Title))
      .Add<Components::Pages::Index>("counter", PageLayout::Main, std::string(CounterTitle))
      .Add<Components::Pages::Sentbox>(std::string(ApplicationService::SentboxRoute), PageLayout::Main,
                                       std::string(SentTitle))
      .Add<Components::Pages::NewMessage>("new-message", PageLayout::Main, std::string(EmptyPageTitle));
  // The caller owns the result. main keeps it in a local that outlives the event loop, because the
  // first-ready callback holds it by reference.
  return routes;
}

}  // namespace Tavri::App::PasswordManager::Hybrid
