/*
 * Checks how lists and entries choose, mark and report a selection, without a renderer: the tests
 * set fields, call OnInitialized by hand, then click or set values. An entry joins the list it
 * points to when it is initialised, and a nested list joins its parent, so the outer one has to
 * exist first. The selection is shared by the whole tree, and callbacks placed on the top list
 * hear of it. ListTree records those calls in order, so that the tests can compare what was raised
 * and how often. A null value stands for no selection.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pages/ModList.h"
#include "app/pages/ModListItem.h"

namespace Tavri::App::PasswordManager::Components::Pages {
namespace {

// A top-level list with entries and nested lists, set up as the renderer would: parameters first, then
// each component's initialisation (the list before what it holds). Every callback is recorded.
class ListTree {
 public:
  // The callbacks capture this, so a tree must stay where it was built.
  explicit ListTree(bool listens = true, bool clickable = true) {
    root.Clickable = clickable;
    if (listens) {
      root.SelectedValueChanged = [this](const ModValue& value) { valueEvents.push_back(value); };
      root.SelectedItemChanged = [this](ModListItem* item) { itemEvents.push_back(item); };
    }
    // Comes after the handlers are in place, since whether a list selects on click depends on
    // them.
    root.OnInitialized();
  }

  // List and Value have to be set before OnInitialized, which registers the entry and marks it if
  // its value is already chosen. The returned reference stays valid when items grows, because the
  // vector moves only the pointers.
  ModListItem& Entry(ModList& list, ModValue value) {
    auto item = std::make_unique<ModListItem>();
    item->List = &list;
    item->Value = std::move(value);
    item->OnInitialized();
    items.push_back(std::move(item));
    return *items.back();
  }

  ModList& Nested(ModList& parent) {
    auto list = std::make_unique<ModList>();
    list->ParentList = &parent;
    // Copied by hand, as no renderer passes the parent's setting down here.
    list->Clickable = parent.Clickable;
    list->OnInitialized();
    lists.push_back(std::move(list));
    return *lists.back();
  }

  // Gives the marks in the order of the Entry calls across all lists, not list by list.
  std::vector<bool> Marks() const {
    std::vector<bool> marks;
    for (const auto& item : items) marks.push_back(item->IsSelected());
    return marks;
  }

  // Members are destroyed in reverse order: entries go before the nested lists, and those before
  // root. This order matters because entries and nested lists take themselves out of their owner
  // when they are destroyed.
  ModList root;
  std::vector<std::unique_ptr<ModList>> lists;
  std::vector<std::unique_ptr<ModListItem>> items;
  std::vector<ModValue> valueEvents;
  std::vector<ModListItem*> itemEvents;
};

TEST(ModListTest, WhetherAListSelectsOnClick) {
  struct Case {
    const char* name;
    bool valueHandler;
    bool itemHandler;
    // Null means that the case sets no value beforehand.
    ModValue preset;
    bool clickable;
    bool selectsOnClick;
  };
  const std::vector<Case> cases = {
      {"no handler, no value", false, false, nullptr, true, false},
      {"value handler", true, false, nullptr, true, true},
      {"item handler", false, true, nullptr, true, true},
      {"preset value", false, false, "a", true, true},
      {"handlers but not clickable", true, true, nullptr, false, false},
  };
  for (const Case& c : cases) {
    // Declared before the item, so that it outlives it.
    ModList list;
    list.Clickable = c.clickable;
    if (c.valueHandler) list.SelectedValueChanged = [](const ModValue&) {};
    if (c.itemHandler) list.SelectedItemChanged = [](ModListItem*) {};
    if (!c.preset.is_null()) list.SetSelectedValue(c.preset);
    list.OnInitialized();
    ModListItem item;
    item.List = &list;
    // Differs from the preset "a", so a selected "b" can only come from the click.
    item.Value = "b";
    item.OnInitialized();
    item.OnClickHandler(nullptr);
    // In the preset case the selection goes from "a" to "b"; in the case that is not clickable it
    // stays null, so the comparison is false as expected.
    EXPECT_EQ(list.SelectedValue() == "b", c.selectsOnClick) << c.name;
    // Setting the value from outside is forced: it selects whatever the list can do on click.
    list.SetSelectedValue(ModValue("b2"));
    EXPECT_EQ(list.SelectedValue(), "b2") << c.name;
  }
}

TEST(ModListTest, SelectionMarksEntriesAndRaisesCallbacks) {
  ListTree tree;
  ModListItem& a = tree.Entry(tree.root, "a");
  ModListItem& b1 = tree.Entry(tree.root, "b");
  ModListItem& b2 = tree.Entry(tree.root, "b");
  // Clicks the first of the two equal entries on purpose, to show that the selection goes by value
  // and not by the entry clicked.
  b1.OnClickHandler(nullptr);
  // Both equal entries are marked; the later one is the selected item.
  EXPECT_EQ(tree.Marks(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(tree.root.SelectedItem(), &b2);
  EXPECT_EQ(tree.valueEvents, (std::vector<ModValue>{"b"}));
  EXPECT_EQ(tree.itemEvents, (std::vector<ModListItem*>{&b2}));

  // The same value again changes nothing and raises nothing.
  tree.root.SetSelectedValue(ModValue("b"));
  b2.OnClickHandler(nullptr);
  EXPECT_EQ(tree.valueEvents.size(), 1u);
  EXPECT_EQ(tree.itemEvents.size(), 1u);

  // No value clears every mark and reports no item.
  tree.root.SetSelectedValue(ModValue());
  EXPECT_EQ(tree.Marks(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(tree.root.SelectedItem(), nullptr);
  EXPECT_EQ(tree.valueEvents.back(), ModValue());
  EXPECT_EQ(tree.itemEvents.back(), nullptr);

  // Choosing an item by the two-way parameter selects its value; the same item again does nothing.
  tree.root.SetSelectedItem(&a);
  EXPECT_EQ(tree.root.SelectedValue(), "a");
  // Counted here rather than written as a number, so the check concerns only the repeated call.
  const std::size_t events = tree.itemEvents.size();
  tree.root.SetSelectedItem(&a);
  EXPECT_EQ(tree.itemEvents.size(), events);
}

TEST(ModListTest, ForcedSelectionReMarksAndReportsTheItemButNotAnUnchangedValue) {
  ListTree tree;
  ModListItem& a = tree.Entry(tree.root, "a");
  // Raises one event of either kind, the starting point for the forced calls below.
  tree.root.SetSelectedValue(ModValue("a"));
  ASSERT_EQ(tree.valueEvents.size(), 1u);
  ASSERT_EQ(tree.itemEvents.size(), 1u);
  // The value is already "a": value events stay at 1 while item events go from 1 to 2.
  tree.root.SetSelectedValueForced("a");
  EXPECT_EQ(tree.valueEvents.size(), 1u);
  EXPECT_EQ(tree.itemEvents, (std::vector<ModListItem*>{&a, &a}));
  // No entry holds "z", so the value is reported and the old mark goes.
  tree.root.SetSelectedValueForced("z");
  EXPECT_EQ(tree.valueEvents.back(), "z");
  EXPECT_FALSE(a.IsSelected());
}

TEST(ModListTest, NestedListsShareOneSelection) {
  ListTree tree;
  // Shares its value with inFirst, so that a direct and a nested entry compete for being the
  // selected item.
  ModListItem& outer = tree.Entry(tree.root, "x");
  ModList& first = tree.Nested(tree.root);
  ModList& second = tree.Nested(tree.root);
  ModListItem& inFirst = tree.Entry(first, "x");
  ModListItem& inSecond = tree.Entry(second, "y");
  // The nested list has no handler of its own; it can select because the top list has them.
  EXPECT_TRUE(first.CanSelect());

  // A click in a nested list selects in the whole tree and reaches the top list's callbacks.
  inSecond.OnClickHandler(nullptr);
  EXPECT_EQ(tree.root.SelectedValue(), "y");
  // The sibling list reports the chosen value too, though it has no entry for it.
  EXPECT_EQ(first.SelectedValue(), "y");
  EXPECT_EQ(tree.root.SelectedItem(), &inSecond);
  EXPECT_EQ(tree.valueEvents, (std::vector<ModValue>{"y"}));

  // A match in a nested list wins over a direct entry of the same value; both carry the mark.
  tree.root.SetSelectedValue(ModValue("x"));
  EXPECT_TRUE(outer.IsSelected());
  EXPECT_TRUE(inFirst.IsSelected());
  EXPECT_FALSE(inSecond.IsSelected());
  EXPECT_EQ(tree.root.SelectedItem(), &inFirst);
  // The selected item is kept per list: second held the match for "y" and has none for "x", while
  // root points to the one in first.
  EXPECT_EQ(second.SelectedItem(), nullptr);
}

TEST(ModListTest, RegisterAndUnregister) {
  ListTree tree;
  tree.root.SetSelectedValue(ModValue("late"));
  // Drops what choosing the value raised, so the list below holds only the report made for the new
  // entry.
  tree.itemEvents.clear();
  // An entry that comes after its value was chosen is marked at once and reported.
  ModListItem& late = tree.Entry(tree.root, "late");
  EXPECT_TRUE(late.IsSelected());
  EXPECT_EQ(tree.root.SelectedItem(), &late);
  EXPECT_EQ(tree.itemEvents, (std::vector<ModListItem*>{&late}));
  // Registering twice keeps one entry; unregistering leaves the selection alone.
  tree.root.Register(late);
  EXPECT_EQ(tree.root.Items().size(), 1u);
  tree.root.Unregister(late);
  EXPECT_TRUE(tree.root.Items().empty());
  EXPECT_EQ(tree.root.SelectedValue(), "late");
  // The entry itself still lives in tree.items, so the pointer compared here is not dangling.
  EXPECT_EQ(tree.root.SelectedItem(), &late);

  // A nested list that goes away leaves its parent's child-list set; so does an entry that goes away.
  auto nested = std::make_unique<ModList>();
  nested->ParentList = &tree.root;
  nested->OnInitialized();
  EXPECT_EQ(tree.root.ChildLists().size(), 1u);
  {
    // Lives only in this block, so its destructor runs while the nested list still exists.
    ModListItem gone;
    gone.List = nested.get();
    gone.OnInitialized();
    EXPECT_EQ(nested->Items().size(), 1u);
  }
  EXPECT_TRUE(nested->Items().empty());
  nested.reset();
  EXPECT_TRUE(tree.root.ChildLists().empty());
}

TEST(ModListTest, ClickRules) {
  // Accepts only the parameter "p", which shows that the entry passes its own CommandParameter,
  // and counts the runs.
  struct Recorder : IModCommand {
    bool can = true;
    int runs = 0;
    bool CanExecute(const ModValue& parameter) override { return can && parameter == "p"; }
    void Execute(const ModValue&) override { ++runs; }
  };
  ListTree tree;
  int clicks = 0;
  std::vector<std::string> navigations;

  ModListItem& disabled = tree.Entry(tree.root, "d");
  disabled.Disabled = true;
  disabled.OnClick = [&clicks](const ViewNode::Value&) { ++clicks; };
  disabled.OnClickHandler(nullptr);
  // A disabled entry neither calls OnClick nor selects.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(tree.root.SelectedValue().is_null());

  ModListItem& group = tree.Entry(tree.root, "g");
  // Having nested content turns a click into opening and closing: two clicks report true and then
  // false, with no OnClick and no selection.
  group.NestedList = [](RenderContext&, ModList&) { return ViewNode("div"); };
  group.OnClick = [&clicks](const ViewNode::Value&) { ++clicks; };
  std::vector<bool> expanded;
  group.ExpandedChanged = [&expanded](bool open) { expanded.push_back(open); };
  group.OnClickHandler(nullptr);
  group.OnClickHandler(nullptr);
  EXPECT_EQ(expanded, (std::vector<bool>{true, false}));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(tree.root.SelectedValue().is_null());

  ModListItem& link = tree.Entry(tree.root, "l");
  link.Href = "about";
  link.ForceLoad = true;
  link.Navigate = [&navigations](const std::string& href, bool force) {
    // The "!" records the force flag, so "about" with ForceLoad set becomes "about!".
    navigations.push_back(href + (force ? "!" : ""));
  };
  link.OnClick = [&clicks](const ViewNode::Value&) { ++clicks; };
  link.OnClickHandler(nullptr);
  EXPECT_EQ(tree.root.SelectedValue(), "l");
  // Still 1 in total, as the disabled entry and the group added nothing to the shared counter.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(navigations, (std::vector<std::string>{"about!"}));
  // OnClick still runs, taking clicks from 1 to 2, but navigation and selection are both held
  // back.
  link.OnClickHandlerPreventDefault = true;
  // Clears "l" first; otherwise the null check below could not tell whether the click selected.
  tree.root.SetSelectedValue(ModValue());
  link.OnClickHandler(nullptr);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(navigations.size(), 1u);
  EXPECT_TRUE(tree.root.SelectedValue().is_null());

  // The test keeps its own pointer to read the run count after the entry has been given the
  // command.
  auto command = std::make_shared<Recorder>();
  ModListItem& runner = tree.Entry(tree.root, "c");
  runner.Command = command;
  runner.CommandParameter = "p";
  runner.OnClickHandler(nullptr);
  EXPECT_EQ(command->runs, 1);
  command->can = false;
  // Removes the "c" left by the first click, so the last check proves that the second click
  // selected again.
  tree.root.SetSelectedValue(ModValue());
  runner.OnClickHandler(nullptr);
  // A command that may not run is skipped, yet the entry is still selected.
  EXPECT_EQ(command->runs, 1);
  EXPECT_EQ(tree.root.SelectedValue(), "c");
}

TEST(ModListTest, ADisabledEntryKeepsItsMark) {
  ListTree tree;
  ModListItem& entry = tree.Entry(tree.root, "a");
  tree.root.SetSelectedValue(ModValue("a"));
  entry.Disabled = true;
  // An enabled entry would lose its mark here, as the chosen value is no longer its own.
  tree.root.SetSelectedValue(ModValue("b"));
  EXPECT_TRUE(entry.IsSelected());
  // A disabled entry shows no selected class.
  EXPECT_EQ(entry.Classname().find("tavri-selected-item"), std::string::npos);
}

TEST(ModListTest, ClassTextsAndDensity) {
  ModList list;
  list.Clickable = true;
  list.Color = ModColor::Secondary;
  list.Dense = true;
  list.Class = "mine";
  list.SelectedValueChanged = [](const ModValue&) {};
  list.OnInitialized();
  // The list's own Dense and Color leave no trace in its class text; they show up in its entries
  // below.
  EXPECT_EQ(list.Classname(), "tavri-list tavri-list-padding mine");
  ModListItem item;
  item.List = &list;
  item.Value = 1;
  item.Class = "own";
  item.OnInitialized();
  // The entry sets no density, so it takes the list's and uses the small text level.
  EXPECT_EQ(item.TextTypo(), ModListItem::SmallBodyTypo);
  list.SetSelectedValue(ModValue(1));
  // The whole text is compared, so the order of the classes counts too, with the caller's own
  // class last.
  EXPECT_EQ(item.Classname(),
            "tavri-list-item tavri-list-item-dense tavri-list-item-gutters tavri-list-item-clickable "
            "v-ripple-target tavri-selected-item text-secondary bg-secondary-lighten-5 own");
  // The entry's own setting wins over the list's, which is still dense.
  item.Dense = false;
  list.DisableGutters = true;
  // Called by hand after the change, in place of the renderer.
  list.OnParametersSet();
  EXPECT_EQ(item.TextTypo(), ModListItem::NormalBodyTypo);
  EXPECT_EQ(item.Classname().find("gutters"), std::string::npos);

  // Outside any list: a plain line whose text level stays 0.
  ModListItem alone;
  alone.Value = 1;
  alone.OnInitialized();
  // With no list to select in, the click must simply pass, and the entry gets no clickable or
  // selected class.
  alone.OnClickHandler(nullptr);
  EXPECT_EQ(alone.TextTypo(), 0);
  EXPECT_EQ(alone.Classname(), "tavri-list-item tavri-list-item-gutters");
}

TEST(ModListTest, ItemsToString) {
  ModList list;
  EXPECT_EQ(list.ItemsToString(), "");
  ModListItem named;
  named.List = &list;
  // The nested braces build the object {"Item": {"Name": "Mail"}}, the shape from which the name
  // is read.
  named.Value = {{"Item", {{"Name", "Mail"}}}};
  named.OnInitialized();
  ModListItem other;
  other.List = &list;
  other.Value = 5;
  other.OnInitialized();
  // Entries appear in the order they registered, the last one also closed by " ;"; the plain 5 has
  // no name and gives "(none)".
  EXPECT_EQ(list.ItemsToString(), "Mail ;(none) ;");
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components::Pages
