/*
 * Drives the item list mostly through the renderer and checks what the page would get: which rows
 * are drawn, which one is marked, where the page is asked to scroll and when a search runs. A
 * typical test seeds items, attaches the view and draws, then acts on the view or the application
 * and reads the new JSON tree. The first draw matters, because the list drops a selection pushed
 * before it and takes over the item shown in the details. Where a test only flushes, the tested
 * operation itself must have requested the new drawing.
 */
#include "app/views/ListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"
#include "app/service/UiTestFixture.h"
#include "app/service/ViewModelTestSupport.h"
#include "app/views/ItemRow.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;

// Places the list as the main screen does, so that the list and its rows draw through the renderer.
class Host : public VorkelComponentBase {
 public:
  // Keeps only a reference, so the renderer owns the host while the fixture goes on owning the
  // list and can call it directly.
  explicit Host(ListView& list) : list_(list) {}
  ViewNode Render(RenderContext& context) override { return context.Place(list_); }

 private:
  ListView& list_;
};

class ListViewTest : public Testing::UiTestFixture {
 protected:
  // The application and the view model must be set before OnParametersSet, as the list reads both
  // when it draws.
  void Attach() {
    view_.SetApp(&app_);
    view_.SetViewModel(app_.Vm().MainScreenVm().SharedListVm());
    view_.OnParametersSet();
  }
  // The whole drawn tree, each row's tree in its place; the list is first drawn by the first call.
  json Draw() {
    // Mounting happens once; later calls request a render of the same view, so its scroll position
    // and selection carry over. The flush must come before the tree is read, or the tree would
    // still be the old one.
    if (mounted_) {
      renderer_.RequestRender(view_);
    } else {
      renderer_.MountRoot(std::make_unique<Host>(view_));
      mounted_ = true;
    }
    renderer_.Flush();
    return renderer_.ResolvedTree();
  }
  static std::string ClassOf(const json& node) { return node.value("p", json::object()).value("class", ""); }
  // Walks depth first, so the nodes are found in drawn order and index 0 of the rows is the
  // topmost drawn row. Text children are plain strings and are skipped.
  static void Collect(const json& node, const std::string& testId, std::vector<const json*>& found) {
    if (!node.is_object()) return;
    if (node.value("p", json::object()).value("data-testid", "") == testId) found.push_back(&node);
    if (node.contains("ch")) {
      for (const auto& child : node["ch"]) Collect(child, testId, found);
    }
  }
  // The pointers lead into the given tree, which must outlive them: callers keep the tree in a
  // variable or copy the node within the same expression.
  static std::vector<const json*> FindAll(const json& node, const std::string& testId) {
    std::vector<const json*> found;
    Collect(node, testId, found);
    return found;
  }
  static int Rows(const json& node) { return static_cast<int>(FindAll(node, "item-row").size()); }
  // The texts of a drawn subtree, each followed by a space.
  static std::string Text(const json& node) {
    // The space after each text lets a test look for a whole cell: " a " matches the name a but
    // not a word that merely contains the letter.
    if (node.is_string()) return node.get<std::string>() + " ";
    std::string out;
    if (node.is_object()) {
      for (const auto& child : node.value("ch", json::array())) out += Text(child);
    }
    return out;
  }

  ListView view_;
  bool mounted_ = false;
};

TEST_F(ListViewTest, CountText) {
  const std::vector<std::pair<size_t, std::string>> cases = {
      {0, "0 items"}, {1, "One item"}, {2, "2 items"}, {10000, "10000 items"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(ListView::RecordCountText(count), text);
}

TEST_F(ListViewTest, SelectionBeforeTheFirstDrawIsLostAndAfterItMarksExactlyThatRow) {
  SeedAndReload({"a", "b", "c"});
  Attach();
  // No table has been rendered yet, so this call returns without storing the entry.
  view_.SetSelectedItem(Entry("b"));
  auto tree = Draw();
  // The push before the draw is lost; the first draw marks what the details show.
  for (const auto* row : FindAll(tree, "item-row")) {
    const bool marked = ClassOf(*row).find("item-row--selected") != std::string::npos;
    EXPECT_EQ(marked, Text(*row).find(" a ") != std::string::npos) << Text(*row);
  }
  // The same call now takes effect, since the draw above has set the flag that it checks.
  view_.SetSelectedItem(Entry("b"));
  tree = Draw();
  int selected = 0;
  for (const auto* row : FindAll(tree, "item-row")) {
    if (ClassOf(*row).find("item-row--selected") != std::string::npos) {
      ++selected;
      EXPECT_NE(Text(*row).find(" b "), std::string::npos);
    }
  }
  EXPECT_EQ(selected, 1);
  // A null entry clears the mark. The details still show an item, but the list takes its selection
  // from them only before its first draw.
  view_.SetSelectedItem(nullptr);
  tree = Draw();
  for (const auto* row : FindAll(tree, "item-row")) EXPECT_EQ(ClassOf(*row), "item-row");
}

TEST_F(ListViewTest, AListDrawnLaterMarksTheItemThatTheDetailsShow) {
  SeedAndReload({"a", "b", "c"});
  // The item is chosen before the view is attached, so the list can learn of it only from the
  // details view model during its first render.
  app_.SetSelectedItem(Entry("b"));
  Attach();
  const auto tree = Draw();
  int selected = 0;
  for (const auto* row : FindAll(tree, "item-row")) {
    if (ClassOf(*row).find("item-row--selected") != std::string::npos) {
      ++selected;
      EXPECT_NE(Text(*row).find(" b "), std::string::npos);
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
    // Ends whatever edit the previous case left open, so that each case starts from viewing item
    // a.
    Wait(app_.PerformItemCancelClick());
    view_.RowClickEvent(Entry("a"));
    if (c.before == EditMode::New) {
      Wait(app_.PerformNewItemShowClick());
    } else if (c.before == EditMode::Edit) {
      Details().Edit();
    }
    // Typed after the mode is set and before the click, so the notes tell whether the click kept
    // the editor's values or replaced them with the stored, empty ones.
    Details().SetNotes("typed");
    view_.RowClickEvent(Entry(c.clicked));
    EXPECT_EQ(Details().Mode(), c.after) << c.what;
    EXPECT_EQ(ShownName(), c.shown) << c.what;
    // The case that only views is left out of the notes check, as it has no editor whose typed
    // text could be kept or dropped.
    if (c.before != EditMode::View) {
      EXPECT_EQ(Details().Notes() ? *Details().Notes() : "", c.notes) << c.what;
    }
  }
}

TEST_F(ListViewTest, ARowClickSendsOnlyTheTwoRowsWhoseSelectionMoved) {
  SeedAndReload({"a", "b", "c"});
  Attach();
  const json tree = Draw();
  const auto rows = FindAll(tree, "item-row");
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(ClassOf(*rows[0]), "item-row item-row--selected");
  // Patches up to here belong to the first draw; only those after this count come from the click.
  const std::size_t sent = sink_.patches.size();

  // Goes through the row's own click handler rather than RowClickEvent, because that handler also
  // requests the list's new render.
  ASSERT_TRUE(renderer_.Dispatch((*rows[2])["on"]["click"].get<int>(), json()));
  renderer_.Flush();

  EXPECT_EQ(ShownName(), "c");
  std::vector<std::string> sentRows;
  for (std::size_t i = sent; i < sink_.patches.size(); ++i) {
    for (const auto& [id, sentTree] : sink_.patches[i]["trees"].items()) sentRows.push_back(Text(sentTree));
  }
  // The order in which components are sent does not matter here, so the texts are sorted to put
  // row a before row c.
  std::sort(sentRows.begin(), sentRows.end());
  ASSERT_EQ(sentRows.size(), 2u) << "the list's own tree and the unchanged row stay as the page has them";
  EXPECT_NE(sentRows[0].find(" a "), std::string::npos);
  EXPECT_NE(sentRows[1].find(" c "), std::string::npos);
  const json after = Draw();
  EXPECT_EQ(ClassOf(*FindAll(after, "item-row")[2]), "item-row item-row--selected");
  EXPECT_EQ(ClassOf(*FindAll(after, "item-row")[0]), "item-row");
}

TEST_F(ListViewTest, OnlyTheRowsInViewAreDrawn) {
  std::vector<std::string> names;
  // Starting at 10000 gives every name five digits, so sorting by text equals sorting by number
  // and row i holds item 10000 + i.
  for (int i = 0; i < 2000; ++i) names.push_back("item " + std::to_string(10000 + i));
  SeedAndReload(names);
  Attach();
  auto tree = Draw();
  const int drawn = Rows(tree);
  EXPECT_GT(drawn, 0);
  // The view starts with a height of 900, which is 900 / 36 = 25 rows; with 10 extra rows on
  // either side at most 46 are allowed here, and at the top 45 are drawn.
  EXPECT_LE(drawn, 900 / ListView::kRowHeight + 1 + 2 * ListView::kOverscanRows);
  EXPECT_EQ(view_.FirstDrawnRow(), 0u);
  EXPECT_NE(Text(tree).find("2000 items"), std::string::npos);

  view_.OnTableScrolled(1000 * ListView::kRowHeight, 360);
  tree = Draw();
  // A height of 360 shows 10 rows. The first visible row is 1000, so drawing runs from 990 up to
  // but not including 1020, which makes 30 rows.
  EXPECT_EQ(view_.FirstDrawnRow(), 1000u - ListView::kOverscanRows);
  EXPECT_EQ(Rows(tree), 10 + 2 * ListView::kOverscanRows);
  EXPECT_NE(Text(tree).find("item 11000"), std::string::npos);
  EXPECT_EQ(Text(tree).find("item 10000 "), std::string::npos);

  // Past the end (a shorter list after a search) still draws the last rows.
  view_.OnTableScrolled(1e9, 360);
  // The position divided by the row height is capped at the count of 2000, and the 10 extra rows
  // are taken off it, so rows 1990 to 1999 are drawn.
  Draw();
  EXPECT_EQ(view_.EndDrawnRow(), 2000u);
  // Outside values from the page change nothing; a position beyond any list is still its end.
  view_.OnTableScrolled(-5, std::numeric_limits<double>::quiet_NaN());
  // A negative position and a height that is not a number are each ignored, so the previous
  // position and the height of 360 still apply.
  Draw();
  EXPECT_EQ(view_.EndDrawnRow(), 2000u);
  const size_t lastFirst = view_.FirstDrawnRow();
  // This value is finite and is therefore stored; it is limited to the row count before it becomes
  // an integer, as converting it directly would be undefined.
  view_.OnTableScrolled(1e300, 360);
  Draw();
  EXPECT_EQ(view_.FirstDrawnRow(), lastFirst);
  EXPECT_EQ(view_.EndDrawnRow(), 2000u);
}

TEST_F(ListViewTest, ARowCarriesALongNoteCutAtACharacterWithAnEllipsis) {
  // Two-byte letters and four-byte emoji, so that a cut by bytes alone would split a character.
  std::string note = "ab";
  while (note.size() < 200000) note += "\u00e9t\u00e9 \U0001F511 ";
  SeedAndReload({"long"}, note);
  Attach();
  const json tree = Draw();
  const auto rows = FindAll(tree, "item-row");
  ASSERT_EQ(rows.size(), 1u);
  const std::string cut = ItemRow::CellText(note);
  // After "ab" the note repeats in units of 11 bytes, so byte 256 is the second byte of an
  // accented letter. The cut steps back to 255, and the three bytes of the ellipsis make 258,
  // below the limit of 259.
  EXPECT_LT(cut.size(), ItemRow::MaxCellBytes + 3)
      << "the cut falls inside an \u00e9 and moves back to its start";
  EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
  EXPECT_EQ(note.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << "the cut text is the note's start";
  // The JSON library throws when it dumps a string that is not valid UTF-8, which half a character
  // would be.
  EXPECT_NO_THROW((void)json(cut).dump()) << "a character was split";
  // The cut text appears twice in its cell, as title and as content, so the row's size must not
  // grow with the 200000 bytes of the note.
  EXPECT_LT(rows[0]->dump().size(), 2000u);
  EXPECT_NE(Text(*rows[0]).find(cut), std::string::npos);

  // The last text is exactly as long as the limit and must stay whole; only a longer one is cut.
  for (const std::string& whole :
       {std::string(), std::string("short"), std::string(ItemRow::MaxCellBytes, 'x')}) {
    EXPECT_EQ(ItemRow::CellText(whole), whole);
  }
}

TEST_F(ListViewTest, TypingSearchesOnlyOnceTheTypingPauses) {
  SeedAndReload({"alpha", "beta", "gamma"});
  Attach();
  Draw();
  const std::optional<int> typed = renderer_.FindHandler("search", "update:modelValue");
  ASSERT_TRUE(typed);
  QElapsedTimer clock;
  clock.start();
  // Each keystroke stores the keywords at once but restarts the timer, so the three together lead
  // to one search.
  for (const char* text : {"a", "al", "alp"}) ASSERT_TRUE(renderer_.Dispatch(*typed, json(text)));
  EXPECT_EQ(List().SearchCriteria().Keywords, "alp");
  EXPECT_EQ(Names().size(), 3u) << "no search while typing";
  // The timer fires only while Qt events are processed, hence the loop; its five-second limit
  // turns a search that never comes into a failed check instead of a hang.
  while (Names().size() != 1 && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(Names(), std::vector<std::string>{"alpha"});
  // The clock started before the first keystroke, so a search that ran sooner than the full pause
  // after the last one could show up here as too short a time.
  EXPECT_GE(clock.elapsed(), ListView::kSearchDebounceMs);
}

TEST_F(ListViewTest, ANewResultListKeepsTheScrollAreaAndTellsThePageToGoBackToItsTop) {
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) names.push_back("item " + std::to_string(10000 + i));
  SeedAndReload(names);
  Attach();
  Draw();
  view_.OnTableScrolled(1000 * ListView::kRowHeight, 360);
  // The node is copied before the temporary tree from Draw is gone, so it can be compared with the
  // later one.
  const json scrolled = *FindAll(Draw(), "item-list-scroll").at(0);
  const std::optional<int> cleared = renderer_.FindHandler("search", "click:clear");
  ASSERT_TRUE(cleared);
  ASSERT_TRUE(renderer_.Dispatch(*cleared, json()));
  QElapsedTimer clock;
  clock.start();
  // The clear handler is a coroutine that may finish after the dispatch returns, and the first
  // drawn row changes only with a render, so events are processed until both have happened.
  while (view_.FirstDrawnRow() != 0 && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  const json shown = *FindAll(Draw(), "item-list-scroll").at(0);

  EXPECT_EQ(view_.FirstDrawnRow(), 0u);
  EXPECT_EQ(shown.value("p", json::object()).value("key", json()),
            scrolled.value("p", json::object()).value("key", json()))
      << "the page keeps the scroll area and patches its rows";
  // The page is told to go back to the top by a changed counter value, not by a new scroll area.
  EXPECT_NE(shown["p"]["data-scroll-reset"], scrolled["p"]["data-scroll-reset"]);
}

// The page's ask as the list sends it: request number, then the row's band in pixels from the first row.
struct IntoView {
  long long request = 0;
  long long top = 0;
  long long bottom = 0;
};

// Read from the list's scroll area in a drawn tree.
IntoView IntoViewOf(const json& scroller) {
  IntoView out;
  // Without the property the text is empty and all three numbers stay zero, which stands for no
  // request.
  std::istringstream text(scroller.value("p", json::object()).value("data-scroll-into-view", ""));
  text >> out.request >> out.top >> out.bottom;
  return out;
}

// Wherever the row that the application selects lies, it is drawn and the page is asked to show it; the
// first row of a list at its top needs no ask, which keeps a search or a sort as quick as before.
TEST_F(ListViewTest, TheRowThatTheApplicationSelectsIsDrawnAndScrolledIntoView) {
  struct Case {
    std::string where;
    double scrolledTo;
    size_t row;
    bool asked;
  };
  // With 360 pixels in view, row 150 has its top at 5400 and moves the position from 0 to 5400 +
  // 72 - 360 = 5112, leaving one row visible beneath it. Row 3 lies above the view and is placed
  // at the top, at 108.
  const std::vector<Case> cases = {
      {"below the rows in view", 0, 150, true},
      {"above the rows in view", 150 * ListView::kRowHeight, 3, true},
      {"the last row", 0, 199, true},
      {"the first row of a list at its top", 0, 0, false},
  };
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("item " + std::to_string(1000 + i));
  SeedAndReload(names);
  Attach();
  Draw();
  for (const Case& c : cases) {
    view_.OnTableScrolled(c.scrolledTo, 360);
    // The request counter runs on from case to case, so each case compares it with its own earlier
    // value and not with zero.
    const IntoView before = IntoViewOf(*FindAll(Draw(), "item-list-scroll").at(0));
    view_.SetSelectedItem(List().Results().at(c.row));
    const json tree = Draw();
    const IntoView after = IntoViewOf(*FindAll(tree, "item-list-scroll").at(0));
    EXPECT_LE(view_.FirstDrawnRow(), c.row) << c.where;
    EXPECT_GT(view_.EndDrawnRow(), c.row) << c.where;
    int marked = 0;
    for (const auto* row : FindAll(tree, "item-row")) {
      if (ClassOf(*row).find("item-row--selected") == std::string::npos) continue;
      ++marked;
      EXPECT_NE(Text(*row).find(names[c.row]), std::string::npos) << c.where;
    }
    EXPECT_EQ(marked, 1) << c.where;
    EXPECT_EQ(after.request != before.request, c.asked) << c.where;
    // When nothing is asked, the band keeps the numbers of the previous request, so it is checked
    // only after a new one.
    if (c.asked) {
      EXPECT_EQ(after.top, static_cast<long long>(c.row) * ListView::kRowHeight) << c.where;
      EXPECT_EQ(after.bottom - after.top, ListView::kRowHeight) << c.where;
    }
  }
}

// The item that the user saves is shown where it went, however far below the rows in view it sorts.
TEST_F(ListViewTest, ASavedNewItemThatSortsLastIsDrawnMarkedAndAskedIntoView) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("item " + std::to_string(1000 + i));
  SeedAndReload(names);
  Attach();
  Testing::DetailsTestView detailsView;
  Testing::SecretTestView secretView;
  detailsView.SetApp(&app_);
  secretView.SetApp(&app_);
  Details().SetView(&detailsView);
  Details().SecretVm().SetView(&secretView);
  const IntoView before = IntoViewOf(*FindAll(Draw(), "item-list-scroll").at(0));
  Wait(app_.PerformNewItemShowClick());
  Details().SetResourceName("zzz last");
  Wait(app_.PerformItemSaveClick());
  // Only a flush, without requesting a render: the save itself must have marked the list for
  // drawing.
  renderer_.Flush();
  const json tree = renderer_.ResolvedTree();
  ASSERT_EQ(Names().back(), "zzz last");
  const IntoView after = IntoViewOf(*FindAll(tree, "item-list-scroll").at(0));
  EXPECT_NE(after.request, before.request);
  // The new item follows 200 others, so its index is 200, its top is 200 * 36 = 7200, and the end
  // of the drawn range is 201.
  EXPECT_EQ(after.top, 200 * ListView::kRowHeight);
  EXPECT_EQ(view_.EndDrawnRow(), 201u);
  const auto rows = FindAll(tree, "item-row");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(ClassOf(*rows.back()), "item-row item-row--selected");
  EXPECT_NE(Text(*rows.back()).find("zzz last"), std::string::npos);
}

// While a new item is typed the list marks no row; Cancel gives the mark back to the item shown again. The
// application's operations re-draw the list themselves, whichever control started them.
TEST_F(ListViewTest, ANewItemLeavesNoRowMarkedUntilItIsCancelled) {
  SeedAndReload({"a", "b", "c"});
  Attach();
  Draw();
  view_.RowClickEvent(Entry("b"));
  // RowClickEvent called directly does not request a render, unlike a click on the drawn row, so
  // the test draws here.
  Draw();
  // Flushes but requests nothing, so a mark that changes between two calls shows that the
  // application's operation had the list drawn again.
  const auto marked = [this] {
    renderer_.Flush();
    const json tree = renderer_.ResolvedTree();
    std::vector<std::string> out;
    for (const auto* row : FindAll(tree, "item-row")) {
      if (ClassOf(*row).find("item-row--selected") != std::string::npos) out.push_back(Text(*row));
    }
    return out;
  };
  ASSERT_EQ(marked().size(), 1u);

  Wait(app_.PerformNewItemShowClick());
  // While the details are in New mode no row gets the selected class, whichever entry the list
  // holds as selected.
  EXPECT_EQ(marked(), std::vector<std::string>{}) << "the list and the details would disagree";

  Wait(app_.PerformItemCancelClick());
  const auto after = marked();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].find(" b "), std::string::npos);
  EXPECT_EQ(ShownName(), "b");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
