#include "app/views/ItemRow.h"

#include <array>

#include "app/runtime/RenderContext.h"
#include "vault/ResourceItem.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// The table's look is in the page's style sheet: a row's tree stays small, which is most of what a search
// sends to the page.
constexpr const char* kCellClass = "item-cell";

}  // namespace

std::string ItemRow::CellText(std::string_view text) {
  if (text.size() <= MaxCellBytes) return std::string(text);
  std::size_t cut = MaxCellBytes;
  // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "\u2026";
}

ViewNode ItemRow::Render(RenderContext&) {
  ViewNode row("tr");
  row.TestId("item-row").Class(RowClass.empty() ? "item-row" : "item-row " + RowClass).On("click", [this]() {
    if (Clicked) Clicked(Entry);
  });
  row.Child(ViewNode("td").Class(kCellClass).Child(ViewNode("i").Class("mdi mdi-key-variant item-icon")));
  const auto* info = Entry && Entry->ResourceItem() ? Entry->ResourceItem()->ResourceInfo().get() : nullptr;
  // Views of the item's texts: a row is drawn at every scroll and search, and notes may be megabytes long.
  const std::string created = info ? info->CreatedString() : std::string();
  std::array<std::string_view, 5> texts{};
  if (info) texts = {info->Type(), info->Name(), info->Username(), info->Notes(), created};
  for (const std::string_view text : texts) {
    std::string cell = CellText(text);
    row.Child(ViewNode("td").Class(kCellClass).Prop("title", cell).Child(std::move(cell)));
  }
  return row;
}

}  // namespace Tavri::App::PasswordManager::Components
