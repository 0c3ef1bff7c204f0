/*
 * Builds the navigation drawer from two constant tables, one for the main links and one for the
 * sample group. Each render compares the current path with every route to mark the active entry,
 * and a click navigates through the application service. A new entry needs only a new row in a
 * table, with the array size raised to match.
 */
#include "app/NavMenu.h"

#include <array>

#include "app/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// Holds views and not strings, so each row must refer to text that lives as long as the program,
// such as literals or the route constants.
struct Link {
  std::string_view route;
  std::string_view caption;
  std::string_view icon;
  std::string_view testId;
};

// Sample pages that take no part in the vault's work, kept apart in a closed group.
constexpr std::array<Link, 4> SampleLinks{{
    {"demo", "Controls", "mdi-palette-outline", "nav-demo"},
    {"counter", "Counter", "mdi-counter", "nav-counter"},
    {ApplicationService::SentboxRoute, "Empty state page", "mdi-tray", "nav-sentbox"},
    {"new-message", "Empty page", "mdi-file-outline", "nav-new-message"},
}};

// Order matters: Render draws a divider before the last entry, whichever it is, so new links
// belong above About.
constexpr std::array<Link, 5> Links{{
    {ApplicationService::InboxRoute, "Items", "mdi-lock-outline", "nav-inbox"},
    {ApplicationService::BackupRoute, "Backup", "mdi-content-save-outline", "nav-backup"},
    {ApplicationService::RestoreRoute, "Restore", "mdi-backup-restore", "nav-restore"},
    {ApplicationService::SettingsRoute, "Settings", "mdi-cog-outline", "nav-settings"},
    {ApplicationService::AboutRoute, "About", "mdi-information-outline", "nav-about"},
}};

}  // namespace

ViewNode NavMenu::Render(RenderContext& /*context*/) {
  ViewNode list("VList");
  list.Prop("nav", true).TestId("nav-menu");
  // Read once per render. An entry is active only when its route equals the whole path; a longer
  // path that begins with the route does not count.
  const std::string current = App().Navigation().Path();
  for (std::size_t i = 0; i < Links.size(); ++i) {
    const Link& link = Links[i];
    if (i == Links.size() - 1) {
      list.Child(ViewNode("VDivider").Class("my-2"));
    }
    list.Child(ViewNode("VListItem")
                   .Prop("title", std::string(link.caption))
                   .Prop("prependIcon", std::string(link.icon))
                   .Prop("active", current == link.route)
                   .Prop("color", "primary")
                   .TestId(std::string(link.testId))
                   .On("click", [this, route = std::string(link.route)] { App().Navigate(route); }));
  }
  ViewNode samples("VListGroup");
  samples.Prop("value", "samples").TestId("nav-samples");
  // The activator slot is the group's visible heading, which opens and closes it. It has no click
  // handler here because it leads to no page.
  samples.Slot("activator", {ViewNode("VListItem")
                                 .Prop("title", "Samples")
                                 .Prop("prependIcon", "mdi-shape-outline")
                                 .TestId("nav-samples-toggle")});
  // These entries behave like the main links; the handler owns a string copy of its route, since
  // it runs long after this render has returned.
  for (const Link& link : SampleLinks) {
    samples.Child(ViewNode("VListItem")
                      .Prop("title", std::string(link.caption))
                      .Prop("prependIcon", std::string(link.icon))
                      .Prop("active", current == link.route)
                      .Prop("color", "primary")
                      .TestId(std::string(link.testId))
                      .On("click", [this, route = std::string(link.route)] { App().Navigate(route); }));
  }
  list.Child(std::move(samples));
  return list;
}

}  // namespace Tavri::App::PasswordManager::Components
