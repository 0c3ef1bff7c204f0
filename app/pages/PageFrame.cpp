/*
 * Builds the view pieces of a data page as node trees. The methods keep nothing between calls: a
 * page takes the surface first, then adds the other pieces in the order they should appear. Clicks
 * and typed text flow back through the functions passed in, which the nodes' handlers hold on to.
 * Test ids come from the caller or are fixed here for the shared parts.
 */
#include "app/pages/PageFrame.h"

#include <utility>

#include "app/pages/PageTexts.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// The title is already the first child on return, so whatever the caller adds comes below it.
ViewNode PageFrame::Surface(const std::string& testId, std::string_view title) {
  ViewNode surface("VSheet");
  surface.Class("tavri-data-page pa-6 ma-4").Prop("elevation", 0).Prop("rounded", "lg").TestId(testId);
  surface.Child(ViewNode("div").Class("text-h4 mb-4").TestId("page-title").Child(std::string(title)));
  return surface;
}

ViewNode PageFrame::Explanation(std::vector<ViewNode> content) {
  ViewNode paper("VSheet");
  paper.Class("text-body-1 mb-4").Prop("elevation", 0).TestId("page-explanation");
  paper.Children(std::move(content));
  return paper;
}

ViewNode PageFrame::Buttons(std::vector<Button> buttons) {
  ViewNode paper("VSheet");
  paper.Class("d-flex ga-2 mt-4").Prop("elevation", 0).TestId("page-buttons");
  // Taken by non-const reference because the click action is moved out below.
  for (Button& button : buttons) {
    ViewNode node("VBtn");
    node.Prop("variant", "outlined")
        .Prop("prependIcon", button.Icon)
        .Prop("disabled", button.Disabled)
        .TestId(button.TestId)
        .Child(button.Caption);
    // Without a colour the property is left out altogether rather than set to an empty text.
    if (!button.Color.empty()) node.Prop("color", button.Color);
    // The handler owns the moved action, as the list of buttons is gone by the time of a click.
    // Click has to be set: calling an empty std::function throws.
    node.On("click", [click = std::move(button.Click)]() -> QCoro::Task<> { co_await click(); });
    paper.Child(std::move(node));
  }
  return paper;
}

// Typed text reaches the page only through set; value is what the field shows when drawn.
ViewNode PageFrame::TextField(std::string_view label, const std::string& testId, const std::string& value,
                              std::function<void(std::string)> set) {
  ViewNode field("VTextField");
  field.Prop("label", std::string(label))
      .Prop("variant", "outlined")
      .Prop("density", "comfortable")
      .Prop("readonly", false)
      .Prop("spellcheck", false)
      .Prop("type", "text")
      .TestId(testId)
      .Bind("modelValue", value, [set = std::move(set)](const ViewNode::Value& text) {
        set(text.is_string() ? text.get<std::string>() : std::string());
      });
  return ViewNode("VSheet").Class("mb-2").Prop("elevation", 0).Child(std::move(field));
}

// Rows are known by their position alone: with testId "restore-table" the first one gets
// "restore-table-row-0", "restore-table-check-0" and "restore-table-folder-0".
ViewNode PageFrame::FolderTable(const std::vector<BackupOption>& rows, std::string_view folderColumn,
                                std::string_view footer, const std::string& testId,
                                std::function<void(std::size_t)> rowClick) {
  ViewNode head("thead");
  head.Child(
      ViewNode("tr")
          .Child(ViewNode("th").Class("tavri-check-column").Child(std::string(PageTexts::SelectedColumn)))
          .Child(ViewNode("th").Child(std::string(folderColumn))));
  ViewNode body("tbody");
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const BackupOption& row = rows[index];
    ViewNode tr("tr");
    tr.Class("tavri-clickable-row")
        .TestId(testId + "-row-" + std::to_string(index))
        .On("click", [rowClick, index] { rowClick(index); });
    tr.Child(ViewNode("td")
                 .Prop("data-label", std::string(PageTexts::SelectedDataLabel))
                 .Child(ViewNode("VCheckboxBtn")
                            .Prop("modelValue", row.IsSelected)
                            // The row's click changes the mark: the box takes none itself, yet is drawn as
                            // live as the choice it shows, not greyed as if the row could not be chosen.
                            .Prop("readonly", true)
                            .Prop("density", "compact")
                            .Prop("color", "primary")
                            .TestId(testId + "-check-" + std::to_string(index))));
    tr.Child(ViewNode("td")
                 .Prop("data-label", std::string(PageTexts::FolderDataLabel))
                 .TestId(testId + "-folder-" + std::to_string(index))
                 .Child(row.BackupFolder.value_or("")));
    body.Child(std::move(tr));
  }
  ViewNode table("VTable");
  table.Class("mb-2").Prop("density", "comfortable").Prop("hover", true).TestId(testId);
  table.Child(std::move(head)).Child(std::move(body));
  table.Slot("bottom", {ViewNode("div").Class("text-caption pa-2").Child(std::string(footer))});
  return table;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
