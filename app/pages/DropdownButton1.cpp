/*
 * Draws a caption button beside a menu of fixed entries; a click on an entry stores its text as
 * the caption, which the next render shows.
 */
#include "app/pages/DropdownButton1.h"

namespace Tavri::App::PasswordManager::Components::Demo {

void DropdownButton1::SetButtonText(int entry) {
  if (entry >= 0 && entry < static_cast<int>(Entries.size())) buttonText_ = std::string(Entries[entry]);
}

ViewNode DropdownButton1::Render(RenderContext& /*context*/) {
  ViewNode list("VList");
  list.Prop("density", "compact");
  // The index ties together the test id, the text and the click handler of an entry. The handler
  // captures it by value, because the loop variable is gone by the time of the click.
  for (int entry = 0; entry < static_cast<int>(Entries.size()); ++entry) {
    ViewNode title("VListItemTitle");
    // The last entry is set apart by its own look.
    if (entry == static_cast<int>(Entries.size()) - 1) {
      title.Child(ViewNode("em").Child(std::string(Entries[entry])));
    } else {
      title.Child(std::string(Entries[entry]));
    }
    list.Child(ViewNode("VListItem")
                   .TestId("dropdown-entry-" + std::to_string(entry))
                   .On("click", [this, entry] { SetButtonText(entry); })
                   .Child(std::move(title)));
  }
  ViewNode menu("VMenu");
  menu.Slot("activator", {ViewNode("VBtn").Prop("icon", std::string(MenuIcon)).TestId("dropdown-menu")});
  menu.Child(std::move(list));
  ViewNode group("VBtnGroup");
  group.Prop("color", "primary").Prop("variant", "outlined").Prop("divided", true).TestId("dropdown-button");
  // Shows the first entry's text until another one is chosen.
  group.Child(ViewNode("VBtn").TestId("dropdown-caption").Child(buttonText_));
  group.Child(std::move(menu));
  return group;
}

}  // namespace Tavri::App::PasswordManager::Components::Demo
