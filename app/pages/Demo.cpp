/*
 * Draws a fixed sample of controls from top to bottom: ten text fields on a bordered sheet, a
 * button with a menu, a drop area and a plain menu. The page keeps no values of its own; the
 * dropdown and the drop area are child components obtained from the render context under a key,
 * and the rest is built anew at each render.
 */
#include "app/pages/Demo.h"

#include "app/pages/DropdownButton1.h"
#include "app/pages/Upload1.h"
#include "app/runtime/RenderContext.h"

namespace Tavri::App::PasswordManager::Components::Pages {

namespace {

ViewNode Paragraph(const char* text) {
  return ViewNode("p").Class("text-body-1 my-2").Child(std::string(text));
}

}  // namespace

// Each container is filled before it is moved into the page, since a moved-from node must not be
// added to afterwards.
ViewNode Demo::Render(RenderContext& context) {
  ViewNode page("div");
  page.Class("pa-6").TestId("demo-page");
  page.Child(ViewNode("div").Class("text-h4 mb-4").TestId("page-title").Child(std::string(Title)));
  page.Child(Paragraph("Text fields in two looks."));
  page.Child(ViewNode("p").Class("text-body-2 mb-4").Child(ViewNode("em").Child("None of them is saved.")));
  ViewNode paper("VSheet");
  paper.Prop("border", true)
      .Prop("rounded", "lg")
      .Class("pa-4 mb-4")
      .Style(std::string("border-color: ") + (IsDarkTheme() ? "#90caf9" : "#1976d2") + ";")
      .TestId("demo-fields");
  // Fields 0 to 3 are plain and 4 to 9 outlined, with the divider after field 3 marking the
  // change; field 0 alone has the first label. The index also ends each test id, from demo-field-0
  // to demo-field-9.
  for (int index = 0; index < FieldCount; ++index) {
    ViewNode field("VTextField");
    field.Prop("label", std::string(index == 0 ? FirstLabel : FieldLabel))
        .Prop("variant", index < 4 ? "plain" : "outlined")
        .Prop("density", "compact")
        .Class("mb-2")
        .TestId("demo-field-" + std::to_string(index));
    if (index == 5) field.On("click", [this] { ToClick(); });
    paper.Child(std::move(field));
    if (index == 3) paper.Child(ViewNode("VDivider").Class("my-3"));
  }
  page.Child(std::move(paper));
  page.Child(Paragraph("A button with a menu:"));
  // The name is qualified with Components because a bare Demo would mean this page class here, not
  // the namespace.
  page.Child(context.Child<Components::Demo::DropdownButton1>("dropdown"));
  page.Child(Paragraph("A drop area:"));
  page.Child(ViewNode("p").Class("text-body-2").Child("Files are listed, never read."));
  page.Child(context.Child<Components::Demo::Upload1>("upload"));
  page.Child(ViewNode("VDivider").Class("my-4"));
  page.Child(Paragraph("A menu:"));
  ViewNode menuList("VList");
  for (const char* entry : {"First", "Second", "Third"}) {
    menuList.Child(ViewNode("VListItem").Prop("title", std::string(entry)));
  }
  ViewNode menu("VMenu");
  menu.Slot(
      "activator",
      {ViewNode("VBtn").Prop("variant", "flat").Prop("color", "primary").TestId("demo-menu").Child("Open")});
  menu.Child(std::move(menuList));
  page.Child(std::move(menu));
  return page;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
