#include "app/views/ListView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/UiTestFixture.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

class ListViewTest : public Testing::UiTestFixture {
 protected:
  void Attach() {
    view_.SetApp(&app_);
    view_.SetViewModel(app_.Vm().MainScreenVm().SharedListVm());
    view_.OnParametersSet();
  }
  ViewNode Draw() {
    RenderContext context(renderer_, view_);
    return view_.Render(context);
  }
  static int Rows(const ViewNode& node) {
    int count = node.Props().is_object() && node.Props().value("data-testid", "") == "item-row" ? 1 : 0;
    for (const auto& child : node.ChildNodes()) count += Rows(child);
    return count;
  }
  static std::vector<const ViewNode*> FindAll(const ViewNode& node, const std::string& testId) {
    std::vector<const ViewNode*> found;
    if (node.Props().value("data-testid", "") == testId) found.push_back(&node);
    for (const auto& child : node.ChildNodes()) {
      auto more = FindAll(child, testId);
      found.insert(found.end(), more.begin(), more.end());
    }
    return found;
  }

  ListView view_;
};

TEST_F(ListViewTest, CountText) {
  const std::vector<std::pair<size_t, std::string>> cases = {
      {0, "0 items"}, {1, "One item"}, {2, "2 items"}, {10000, "10000 items"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(ListView::RecordCountText(count), text);
}

TEST_F(ListViewTest, SelectionBeforeTheFirstDrawIsLostAndAfterItMarksExactlyThatRow) {
  SeedAndReload({"a", "b", "c"});
  Attach();
  view_.SetSelectedItem(Entry("b"));
  auto tree = Draw();
  // The push before the draw is lost; the first draw marks what the details show.
  for (const auto* row : FindAll(tree, "item-row")) {
    const bool marked = row->Props().value("class", "").find("item-row--selected") != std::string::npos;
    EXPECT_EQ(marked, row->AllText().find(" a ") != std::string::npos || row->AllText().ends_with(" a"))
        << row->AllText();
  }
  view_.SetSelectedItem(Entry("b"));
  tree = Draw();
  int selected = 0;
  for (const auto* row : FindAll(tree, "item-row")) {
    if (row->Props().value("class", "").find("item-row--selected") != std::string::npos) {
      ++selected;
      EXPECT_NE(row->AllText().find("b"), std::string::npos);
    }
  }
  EXPECT_EQ(selected, 1);
  view_.SetSelectedItem(nullptr);
  tree = Draw();
  EXPECT_EQ(tree.AllText().find("item-row--selected"), std::string::npos);
}

TEST_F(ListViewTest, AListDrawnLaterMarksTheItemThatTheDetailsShow) {
  SeedAndReload({"a", "b", "c"});
  app_.SetSelectedItem(Entry("b"));
  Attach();
  const auto tree = Draw();
  int selected = 0;
  for (const auto* row : FindAll(tree, "item-row")) {
    if (row->Props().value("class", "").find("item-row--selected") != std::string::npos) {
      ++selected;
      EXPECT_NE(row->AllText().find("b"), std::string::npos);
    }
  }
  EXPECT_EQ(selected, 1);
}

// The details show either what is stored or the editor with Save and Cancel, never typed values as viewed.
TEST_F(ListViewTest, ARowClickShowsItsItemAndAClickOnTheEditedRowKeepsTheEditor) {
  struct Case {
    std::string what;
    EditMode before;
    std::string clicked;
    EditMode after;
    std::string shown;
    std::string notes;
  };
  const std::vector<Case> cases = {
      {"viewed row again", EditMode::View, "a", EditMode::View, "a", ""},
      {"row being edited", EditMode::Edit, "a", EditMode::Edit, "a", "typed"},
      {"another row while editing", EditMode::Edit, "b", EditMode::View, "b", ""},
      {"a row while a new item is edited", EditMode::New, "a", EditMode::View, "a", ""},
  };
  SeedAndReload({"a", "b"});
  Attach();
  Draw();
  for (const Case& c : cases) {
    Wait(app_.PerformItemCancelClick());
    view_.RowClickEvent(Entry("a"));
    if (c.before == EditMode::New) {
      Wait(app_.PerformNewItemShowClick());
    } else if (c.before == EditMode::Edit) {
      Details().Edit();
    }
    Details().SetNotes("typed");
    view_.RowClickEvent(Entry(c.clicked));
    EXPECT_EQ(Details().Mode(), c.after) << c.what;
    EXPECT_EQ(ShownName(), c.shown) << c.what;
    if (c.before != EditMode::View) {
      EXPECT_EQ(Details().Notes() ? *Details().Notes() : "", c.notes) << c.what;
    }
  }
}

TEST_F(ListViewTest, OnlyTheRowsInViewAreDrawn) {
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) names.push_back("item " + std::to_string(10000 + i));
  SeedAndReload(names);
  Attach();
  auto tree = Draw();
  const int drawn = Rows(tree);
  EXPECT_GT(drawn, 0);
  EXPECT_LE(drawn, 900 / ListView::kRowHeight + 1 + 2 * ListView::kOverscanRows);
  EXPECT_EQ(view_.FirstDrawnRow(), 0u);
  EXPECT_NE(tree.AllText().find("2000 items"), std::string::npos);

  view_.OnTableScrolled(1000 * ListView::kRowHeight, 360);
  tree = Draw();
  EXPECT_EQ(view_.FirstDrawnRow(), 1000u - ListView::kOverscanRows);
  EXPECT_EQ(Rows(tree), 10 + 2 * ListView::kOverscanRows);
  EXPECT_NE(tree.AllText().find("item 11000"), std::string::npos);
  EXPECT_EQ(tree.AllText().find("item 10000 "), std::string::npos);

  // Past the end (a shorter list after a search) still draws the last rows.
  view_.OnTableScrolled(1e9, 360);
  Draw();
  EXPECT_EQ(view_.EndDrawnRow(), 2000u);
  // Outside values from the page change nothing.
  view_.OnTableScrolled(-5, std::numeric_limits<double>::quiet_NaN());
  Draw();
  EXPECT_EQ(view_.EndDrawnRow(), 2000u);
}

TEST_F(ListViewTest, TypingSearchesOnlyOnceTheTypingPauses) {
  SeedAndReload({"alpha", "beta", "gamma"});
  renderer_.Attach(view_);
  Attach();
  auto tree = Draw();
  const auto* search = tree.FindByTestId("search");
  ASSERT_NE(search, nullptr);
  ViewNode::Handler typed;
  for (const auto& [event, handler] : search->Events()) {
    if (event == "update:modelValue") typed = handler;
  }
  ASSERT_TRUE(typed);
  QElapsedTimer clock;
  clock.start();
  for (const char* text : {"a", "al", "alp"}) Wait(typed(ViewNode::Value(text)));
  EXPECT_EQ(List().SearchCriteria().Keywords, "alp");
  EXPECT_EQ(Names().size(), 3u) << "no search while typing";
  while (Names().size() != 1 && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(Names(), std::vector<std::string>{"alpha"});
  EXPECT_GE(clock.elapsed(), ListView::kSearchDebounceMs);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
