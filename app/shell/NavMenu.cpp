/*
 * Draws the drawer's links from a fixed table and marks the one whose route is the current path. A
 * click only asks the application to navigate; the mark moves when the menu is next rendered.
 */
#include "app/shell/NavMenu.h"

#include <array>

#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// The views own no text, so a row may only refer to constants or literals that live as long as the
// program.
struct Link {
  std::string_view route;
  std::string_view caption;
  std::string_view icon;
  std::string_view testId;
};

// The order here is the order on screen, and the last row is set apart by a line. A new link about
// the vault therefore goes before the last one.
constexpr std::array<Link, 5> Links{{
    {ApplicationService::InboxRoute, NavMenu::InboxCaption, "mdi-lock-outline", "nav-inbox"},
    {ApplicationService::BackupRoute, NavMenu::BackupCaption, "mdi-content-save-outline", "nav-backup"},
    {ApplicationService::RestoreRoute, NavMenu::RestoreCaption, "mdi-backup-restore", "nav-restore"},
    {ApplicationService::SettingsRoute, NavMenu::SettingsCaption, "mdi-cog-outline", "nav-settings"},
    {ApplicationService::AboutRoute, NavMenu::AboutCaption, "mdi-information-outline", "nav-about"},
}};

// Between two links: a little air, and before the last link, which is about the application rather than
// the vault, a line.
ViewNode Separator(bool beforeLast) {
  if (beforeLast) {
    return ViewNode("VDivider").Class("my-2");
  }
  return ViewNode("div").Class("pt-1");
}

}  // namespace

ViewNode NavMenu::Render(RenderContext& /*context*/) {
  ViewNode list("VList");
  list.Prop("nav", true).TestId("nav-menu");
  const std::string current = App().Navigation().Path();
  for (std::size_t i = 0; i < Links.size(); ++i) {
    const Link& link = Links[i];
    if (i > 0) {
      // Nothing comes before the first link. With five links, indexes 1 to 3 get a gap and index 4
      // gets the line.
      list.Child(Separator(i == Links.size() - 1));
    }
    // A link is active only when the path equals its route exactly.
    list.Child(ViewNode("VListItem")
                   .Prop("title", std::string(link.caption))
                   .Prop("prependIcon", std::string(link.icon))
                   .Prop("active", current == link.route)
                   .Prop("color", "primary")
                   .TestId(std::string(link.testId))
                   .On("click", [this, route = std::string(link.route)] { App().Navigate(route); }));
  }
  return list;
}

}  // namespace Tavri::App::PasswordManager::Components
