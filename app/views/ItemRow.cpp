#include "app/views/ItemRow.h"

#include "app/runtime/RenderContext.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// The table's look is in the page's style sheet: a row's tree stays small, which is most of what a search
// sends to the page.
constexpr const char* kCellClass = "item-cell";

}  // namespace

ViewNode ItemRow::Render(RenderContext&) {
  ViewNode row("tr");
  row.TestId("item-row").Class(RowClass.empty() ? "item-row" : "item-row " + RowClass).On("click", [this]() {
    if (Clicked) Clicked(Entry);
  });
  row.Child(ViewNode("td").Class(kCellClass).Child(ViewNode("i").Class("mdi mdi-key-variant item-icon")));
  const auto* info = Entry && Entry->ResourceItem() ? Entry->ResourceItem()->ResourceInfo().get() : nullptr;
  for (const std::string& text :
       {info ? info->Type() : std::string(), info ? info->Name() : std::string(),
        info ? info->Username() : std::string(), info ? info->Notes() : std::string(),
        info ? info->CreatedString() : std::string()}) {
    row.Child(ViewNode("td").Class(kCellClass).Prop("title", text).Child(text));
  }
  return row;
}

}  // namespace Tavri::App::PasswordManager::Components
