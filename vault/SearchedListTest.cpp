/*
 * Exercises a SearchedList through its public calls and checks the ids, match positions and links
 * it leaves behind. The usual path is to add items, set keywords and a sort order through
 * SearchCriteria(), call Search, Sort or SearchAndSort, then read Results(). Tests of single rules
 * use small hand-written lists in a fixture whose locale is pinned before the list is built.
 * Larger tests fill the list with generated items and compare it with a plain QRegularExpression
 * and QCollator implementation. Several tests carry state from one step to the next, so the order
 * of their table rows matters.
 */
#include "vault/SearchedList.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include "common/proto/Errors.h"
#include "vault/RealisticItems.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

// Plain aggregate, so that a test can name just the fields it cares about. Designated initializers
// must follow the declaration order, so moving a member here breaks the callers that name it.
struct Fields {
  std::string id;
  std::string name;
  std::string username = {};
  std::string type = {};
  std::string notes = {};
  // Unset means that the item has no creation time at all, which sorts before any date used here,
  // minute 0 is a real time.
  std::optional<int64_t> createdMinute = {};
  std::string filePath = {};
};

std::shared_ptr<ResourceInfo> MakeInfo(const Fields& fields) {
  auto info = std::make_shared<ResourceInfo>();
  info->SetId(fields.id);
  info->SetName(fields.name);
  info->SetUsername(fields.username);
  info->SetType(fields.type);
  info->SetNotes(fields.notes);
  info->SetFilePath(fields.filePath);
  // Left alone when unset, because a created field holding zero would be a date and not the
  // absence of one. Minute 2 is stored as 120 seconds.
  if (fields.createdMinute) {
    google::protobuf::Timestamp created;
    created.set_seconds(*fields.createdMinute * 60);
    info->SetCreated(created);
  }
  return info;
}

// The collation is the user's; tests pin one in which linguistic order differs from byte order. The list
// takes the locale when it is made.
struct PinnedLocale {
  PinnedLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  // Goes back to the C locale and not to whatever default was in force before, so a test that
  // needs linguistic order has to pin its own.
  ~PinnedLocale() { QLocale::setDefault(QLocale::c()); }
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty list and
// default criteria.
class SearchedListTest : public ::testing::Test {
 protected:
  // Adds without ordering, so the results stand in the order of the initializer until a sort. The
  // returned index is dropped: an id given twice would be refused without the test noticing.
  SearchedList& Fill(const std::vector<Fields>& items) {
    for (const auto& fields : items) list_.AddResourceInfo(MakeInfo(fields));
    return list_;
  }

  // Dereferences the item and its info unchecked, so it may be called only while no result entry
  // lacks them. Tests that empty an entry search first, which drops it from the results.
  std::vector<std::string> ResultIds() const {
    std::vector<std::string> ids;
    for (const auto& item : list_.Results()) ids.push_back(item->ResourceItem()->ResourceInfo()->Id());
    return ids;
  }

  // Gives the first entry with the id, or null when it is not among the results, even if the list
  // itself still has the item. The caller shares ownership, which matters once a later search
  // wants to reuse entries.
  std::shared_ptr<SearchedItem> Result(const std::string& id) const {
    for (const auto& item : list_.Results()) {
      if (item->ResourceItem()->ResourceInfo()->Id() == id) return item;
    }
    return nullptr;
  }

  // Must stay declared before list_: members are built in this order, and the list would otherwise
  // pick up the unpinned locale.
  PinnedLocale locale_;
  SearchedList list_;
};

TEST_F(SearchedListTest, NewListIsEmptyAndOrderedByNameDescending) {
  EXPECT_EQ(list_.SearchCriteria().Keywords, "");
  EXPECT_EQ(list_.SearchCriteria().SortBy, SortBy::ResourceNameDesc);
  // The order in force already agrees with the criteria before any sort has run.
  EXPECT_EQ(list_.Comparison(), SortBy::ResourceNameDesc);
  EXPECT_TRUE(list_.Results().empty());
}

TEST_F(SearchedListTest, SixOrders) {
  // The names mix cases and an accent on purpose: by bytes "Banana" (0x42) would come before
  // "apple" (0x61), while the pinned collation puts both apples first.
  Fill({
      {.id = "A", .name = "apple", .username = "zed", .type = "mail", .createdMinute = 2},
      {.id = "B", .name = "Banana", .username = "amy", .type = "bank", .createdMinute = 1},
      {.id = "C", .name = "apple", .username = "amy", .type = "web", .createdMinute = 2},
      {.id = "D", .name = "\xC3\x89mile", .type = "Web", .createdMinute = 3},  // "Émile"
      {.id = "E", .name = "cherry", .type = "bank"},
  });
  // By name the two apples are split by user name, amy (C) before zed (A). By date E comes first
  // for want of one, then B at minute 1, then C and A, tied at minute 2 and split by name and user
  // name. By type the two "bank" items fall back to their names, and "web" goes before "Web". Each
  // descending row is the exact reverse, ties included.
  const std::vector<std::pair<SortBy, std::vector<std::string>>> cases{
      {SortBy::ResourceNameAsc, {"C", "A", "B", "E", "D"}},
      {SortBy::ResourceNameDesc, {"D", "E", "B", "A", "C"}},
      {SortBy::CreateDateAsc, {"E", "B", "C", "A", "D"}},
      {SortBy::CreateDateDesc, {"D", "A", "C", "B", "E"}},
      {SortBy::ResourceTypeAsc, {"B", "E", "A", "C", "D"}},
      {SortBy::ResourceTypeDesc, {"D", "C", "A", "E", "B"}},
  };
  for (const auto& [order, expected] : cases) {
    list_.SearchCriteria().SortBy = order;
    list_.Sort();
    EXPECT_EQ(ResultIds(), expected) << static_cast<int>(order);
    // Comparison() reports the order last applied, whereas the criteria only hold the order asked
    // for.
    EXPECT_EQ(list_.Comparison(), order);
  }
}

// Entries that a name order cannot tell apart keep the order that the list had before, whichever way round
// the names go: here the order of an earlier sort by date, which differs from the order of addition.
TEST_F(SearchedListTest, NameOrdersKeepTheListsOrderAmongEqualNames) {
  Fill({
      {.id = "t1", .name = "same", .username = "u", .createdMinute = 3},
      {.id = "x", .name = "other", .username = "u", .createdMinute = 4},
      {.id = "t2", .name = "same", .username = "u", .createdMinute = 2},
      {.id = "y", .name = "zeta", .createdMinute = 0},
      {.id = "t3", .name = "same", .username = "u", .createdMinute = 1},
  });
  // Each row starts from the result of the row before. The first leaves t3, t2, t1 (minutes 1, 2,
  // 3), and both name orders must keep that. Getting the descending order by reversing the
  // ascending one would give t1, t2, t3 in the third row and fail. The fourth row turns the ties
  // round, and the fifth must follow.
  const std::vector<std::pair<SortBy, std::vector<std::string>>> steps{
      {SortBy::CreateDateAsc, {"y", "t3", "t2", "t1", "x"}},
      {SortBy::ResourceNameAsc, {"x", "t3", "t2", "t1", "y"}},
      {SortBy::ResourceNameDesc, {"y", "t3", "t2", "t1", "x"}},
      {SortBy::CreateDateDesc, {"x", "t1", "t2", "t3", "y"}},
      {SortBy::ResourceNameDesc, {"y", "t1", "t2", "t3", "x"}},
  };
  for (const auto& [order, expected] : steps) {
    list_.SearchCriteria().SortBy = order;
    list_.Sort();
    EXPECT_EQ(ResultIds(), expected) << static_cast<int>(order);
  }
  // A search leaves the matching entries in the list's order of addition.
  list_.SearchCriteria().Keywords = "same";
  list_.SearchCriteria().SortBy = SortBy::ResourceNameDesc;
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"t1", "t2", "t3"}));
}

TEST_F(SearchedListTest, ComparersAndTheirTies) {
  Fill({
      {.id = "same1", .name = "n", .username = "u", .type = "t"},
      {.id = "same2", .name = "n", .username = "u", .type = "t"},
      {.id = "otherUser", .name = "n", .username = "v", .type = "t"},
  });
  // The comparers are called directly, without a sort. The checks below pin the exact values -1, 0
  // and 1, not just the sign.
  const auto a = Result("same1");
  const auto b = Result("same2");
  const auto c = Result("otherUser");
  // Equal name and user name compare equal; both sorts may then give either order.
  EXPECT_EQ(list_.SortByResourceNameAsc(*a, *b), 0);
  EXPECT_EQ(list_.SortByResourceNameDesc(*a, *b), 0);
  // Neither has a creation time: equal by date, then by name and user name.
  EXPECT_EQ(list_.SortByCreateDateAsc(*a, *c), -1);
  // The descending comparer negates the whole result, so the fallback on user name is reversed
  // along with the date.
  EXPECT_EQ(list_.SortByCreateDateDesc(*a, *c), 1);
  // The type order has no user-name step.
  EXPECT_EQ(list_.SortByResourceTypeAsc(*a, *c), 0);
  EXPECT_EQ(list_.SortByResourceTypeDesc(*a, *c), 0);
  // Names are equal, so user names decide: "u" before "v" gives -1, and the descending form gives
  // 1.
  EXPECT_EQ(list_.SortByResourceNameAsc(*a, *c), -1);
  EXPECT_EQ(list_.SortByResourceNameDesc(*a, *c), 1);
}

TEST_F(SearchedListTest, EntriesWithoutAnItemSortAsEmptyTexts) {
  Fill({{.id = "A", .name = "a"}});
  // A result entry may hold no ResourceItem, and the comparers must then not follow the null
  // pointer.
  const SearchedItem orphan(nullptr);
  // The missing name reads as empty text, which sorts before "a".
  EXPECT_EQ(list_.SortByResourceNameAsc(orphan, *Result("A")), -1);
  // With no date and no texts on either side, each step ties and the result is 0.
  EXPECT_EQ(list_.SortByCreateDateAsc(orphan, orphan), 0);
}

TEST_F(SearchedListTest, UnknownSortOrderChangesNothing) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  list_.Sort();
  // The valid orders run from 0 to 5, so these are the first value past each end.
  for (int32_t value : {6, -1}) {
    list_.SearchCriteria().SortBy = static_cast<SortBy>(value);
    // The order has to be checked before anything is touched: the entries stay where they are and
    // Comparison() still gives the last valid order, although the criteria now hold the bad value.
    EXPECT_THROW(list_.Sort(), Vorkel::Common::ArgumentError) << value;
    EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list_.Comparison(), SortBy::ResourceNameAsc);
  }
}

TEST_F(SearchedListTest, EditedItemIsSortedByItsNewName) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  list_.Sort();
  // The edit goes through the shared item and the list is not told of it, so a sort that relied on
  // stored keys without checking them would still put A first.
  list_.FindItem("A")->ResourceInfo()->SetName("c");
  list_.Sort();
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(SearchedListTest, SearchMatchesNameUserNameAndNotesCaseInsensitively) {
  // "type" and "path" hold the text in fields that the search must ignore; they turn up for the
  // empty pattern only.
  Fill({
      {.id = "user", .name = "x", .username = "xABCx"},
      {.id = "name", .name = "Abc bank"},
      {.id = "notes", .name = "y", .notes = "see abc"},
      {.id = "type", .name = "z", .type = "abc"},
      {.id = "path", .name = "w", .filePath = "/abc"},
      {.id = "empty", .name = ""},
  });
  // The empty pattern matches even the item whose texts are all empty. "^abc" keeps only "Abc
  // bank", since "xABCx" and "see abc" have the text further in. Expected ids are in order of
  // addition, because Search alone does not sort.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"", {"user", "name", "notes", "type", "path", "empty"}},
      {"abc", {"user", "name", "notes"}},
      {"ABC", {"user", "name", "notes"}},
      {"^abc", {"name"}},
      {"bank|see", {"name", "notes"}},
      {"nothing", {}},
  };
  for (const auto& [pattern, expected] : cases) {
    list_.SearchCriteria().Keywords = pattern;
    EXPECT_TRUE(list_.Search().IsSuccess()) << pattern;
    EXPECT_EQ(ResultIds(), expected) << pattern;
  }
}

TEST_F(SearchedListTest, SearchRecordsWhereThePatternMatched) {
  Fill({{.id = "A", .name = "Banana", .username = "\xC3\x89MILE", .notes = "none"}});
  list_.SearchCriteria().Keywords = "an|\xC3\xA9";  // "an|é"
  ASSERT_TRUE(list_.Search().IsSuccess());
  const auto item = Result("A");
  ASSERT_TRUE(item);
  // Each match is a start and a length: "an" occurs in "Banana" at 1 and again at 3.
  EXPECT_EQ(item->NameMatches(), (TextMatches{{1, 2}, {3, 2}}));
  // Positions count UTF-16 units and not bytes: the capital É takes two bytes in UTF-8 but gives
  // length 1. It also shows that case is ignored beyond ASCII.
  EXPECT_EQ(item->UsernameMatches(), (TextMatches{{0, 1}}));
  EXPECT_EQ(item->NotesMatches(), TextMatches{});
  // The item points back to its result entry. The link must be dropped when a later search leaves
  // the item out, or it would lead to an entry that is no longer shown.
  EXPECT_EQ(list_.FindItem("A")->SearchedItem(), item);

  list_.SearchCriteria().Keywords = "zzz";
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_FALSE(list_.FindItem("A")->SearchedItem());
}

TEST_F(SearchedListTest, InvalidPatternLeavesTheListAsItWas) {
  Fill({{.id = "A", .name = "apple"}, {.id = "B", .name = "berry"}});
  list_.SearchCriteria().Keywords = "app";
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  // A copy of the vector of shared pointers, so the comparison below demands the very same
  // entries, not merely equal ones.
  const auto before = list_.Results();
  const auto linkBefore = list_.FindItem("A")->SearchedItem();

  // "c++" is worth noting: PCRE-style engines such as QRegularExpression read it as a possessive
  // repeat and accept it, but the list has to refuse it like the others.
  for (const std::string pattern : {"(", "c++", "[", "a{2,1}", "x**", "*"}) {
    list_.SearchCriteria().Keywords = pattern;
    const auto result = list_.SearchAndSort();
    EXPECT_TRUE(result.IsError()) << pattern;
    EXPECT_NE(result.Message().value_or("").find("not valid"), std::string::npos) << pattern;
    EXPECT_EQ(list_.Results(), before) << pattern;
    EXPECT_EQ(list_.FindItem("A")->SearchedItem(), linkBefore) << pattern;
  }
}

TEST_F(SearchedListTest, SearchSkipsEntriesWithoutAnItem) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}});
  // The entry stays in the list without its info. With no keywords everything else matches, so B
  // is absent purely because it has nothing to search.
  list_.FindItem("B")->SetResourceInfo(nullptr);
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_EQ(ResultIds(), std::vector<std::string>{"A"});
}

TEST_F(SearchedListTest, AddingItems) {
  Fill({{.id = "B", .name = "b"}, {.id = "D", .name = "d"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  list_.Sort();

  // A present id is refused and nothing changes.
  EXPECT_EQ(list_.AddResourceInfo(MakeInfo({.id = "B", .name = "other"})), -1);
  // The refused record must not overwrite the one already there: the name is still "b", not
  // "other".
  EXPECT_EQ(list_.FindItem("B")->ResourceInfo()->Name(), "b");
  EXPECT_EQ(list_.AllItems().size(), 2u);

  // Unordered additions append, even into a sorted list.
  EXPECT_EQ(list_.AddResourceInfo(MakeInfo({.id = "A", .name = "a"})), 2);
  // The returned index 2 is the position among the results, and A stays last although its name
  // would sort first.
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "D", "A"}));

  // Ordered additions go before the first entry that does not sort before them, equal ones included.
  auto entry = std::make_shared<ResourceItem>();
  entry->SetResourceInfo(MakeInfo({.id = "D2", .name = "d"}));
  // "b" sorts before "d", so the walk passes B; D is equal and does not, so the new entry takes
  // index 1. The unsorted A at the end is not reached.
  EXPECT_EQ(list_.AddResourceItem(entry, true), 1);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "D2", "D", "A"}));
  EXPECT_TRUE(list_.ExistsId("D2"));
  // Ids are compared exactly, with no folding of case.
  EXPECT_FALSE(list_.ExistsId("d2"));

  std::vector<std::string> allIds;
  for (const auto& info : list_.SourceAsResourceInfos()) allIds.push_back(info->Id());
  // The source keeps the order of addition, so D2 is last here although it was placed second among
  // the results.
  EXPECT_EQ(allIds, (std::vector<std::string>{"B", "D", "A", "D2"}));
}

TEST_F(SearchedListTest, SavedItemIsShownAtItsPlaceEvenWhenItDoesNotMatch) {
  Fill({{.id = "A", .name = "a"}, {.id = "C", .name = "c"}, {.id = "E", .name = "e"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  // The class matches a, c and e but not b, so the item saved below would be missing if the
  // pattern were applied to it.
  list_.SearchCriteria().Keywords = "[ace]";
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());

  auto fresh = std::make_shared<ResourceItem>();
  fresh->SetResourceInfo(MakeInfo({.id = "B", .name = "b"}));
  EXPECT_EQ(list_.SaveResourceItem(fresh), 1);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "B", "C", "E"}));
  EXPECT_TRUE(list_.ExistsId("B"));

  // A renamed item moves; it stays in the list once.
  const auto renamed = list_.FindItem("A");
  renamed->ResourceInfo()->SetName("z");
  // The index counts after the old entry has been taken out: A, B, C, E becomes B, C, E, and "z"
  // goes in at 3.
  EXPECT_EQ(list_.SaveResourceItem(renamed), 3);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "C", "E", "A"}));
  // Saving B, whose id was new, made the fourth item; saving A, which was present, added none.
  EXPECT_EQ(list_.AllItems().size(), 4u);
}

TEST_F(SearchedListTest, DeleteAndNeighbours) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}, {.id = "C", .name = "c"}});
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("A"), Result("B"));
  // C is last, so the entry before it is given instead. An unknown id has no neighbour.
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("C"), Result("B"));
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("X"), nullptr);

  list_.Delete("B");
  EXPECT_FALSE(list_.ExistsId("B"));
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(list_.AllItems().size(), 2u);
  // Deleting an id that is already gone has no effect; the next call still finds C to remove.
  list_.Delete("B");
  list_.Delete("C");
  // A is now the only entry, so there is nothing on either side.
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("A"), nullptr);
}

TEST_F(SearchedListTest, NextSearchedItemDoesNotFallBackToThePreviousEntry) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}, {.id = "C", .name = "c"}});
  // The expected entries are fetched while all three are present. C gives null here, where
  // NextOrPreviousSearchedItem would step back to B.
  const std::vector<std::pair<std::string, std::shared_ptr<SearchedItem>>> cases{
      {"A", Result("B")}, {"B", Result("C")}, {"C", nullptr}, {"X", nullptr}};
  for (const auto& [id, expected] : cases) EXPECT_EQ(list_.NextSearchedItem(id), expected) << id;

  list_.Delete("B");
  list_.Delete("C");
  EXPECT_EQ(list_.NextSearchedItem("A"), nullptr);
}

// The list keeps the searched texts and the ranks of its items beside them and must notice every way in which
// an item can change between two keystrokes, a plain text typed further included.
TEST_F(SearchedListTest, SearchAndSortSeeEveryKindOfChange) {
  Fill({{.id = "A", .name = "apple", .username = "amy"},
        {.id = "B", .name = "berry"},
        {.id = "C", .name = "cherry", .notes = "x"},
        {.id = "D", .name = "date"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  // Matches nothing, so the result is empty before the first step. The steps then type "zuc",
  // which extends it: a search that only narrowed the earlier result would find nothing.
  list_.SearchCriteria().Keywords = "zu";
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  ASSERT_TRUE(ResultIds().empty());

  struct Step {
    std::string what;
    std::function<void()> change;
    std::optional<std::string> pattern;  // none: sort only
    std::vector<std::string> expected;
  };
  // The changes pile up from step to step, and the rows cannot be reordered. After three of them
  // the order is B "berry", C "cherry", A "zucchini", with the word found in a user name, a note
  // and a name in turn.
  const std::vector<Step> steps{
      {"name", [&] { list_.FindItem("A")->ResourceInfo()->SetName("zucchini"); }, "zuc", {"A"}},
      {"user name",
       [&] { list_.FindItem("B")->ResourceInfo()->SetUsername("zuc@example.org"); },
       "zuc",
       {"B", "A"}},
      {"notes",
       [&] { list_.FindItem("C")->ResourceInfo()->SetNotes("zucchini bread"); },
       "zuc",
       {"B", "C", "A"}},
      {"whole record",
       [&] {
         // Replaces all the texts at once. The id is kept, since the entry is still found as D,
         // and "aardvark zuc" brings it to the front.
         Proto::ResourceData data;
         data.set_resource_name("aardvark zuc");
         list_.FindItem("D")->ResourceInfo()->SetResourceData(data);
       },
       "zuc",
       {"D", "B", "C", "A"}},
      {"another item for an entry",
       [&] { list_.FindItem("B")->SetResourceInfo(MakeInfo({.id = "B", .name = "yam"})); },
       "zuc",
       {"D", "C", "A"}},
      {"no item", [&] { list_.FindItem("C")->SetResourceInfo(nullptr); }, "zuc", {"D", "A"}},
      {"an earlier entry deleted", [&] { list_.Delete("D"); }, "zuc", {"A"}},
      {"texts that are not UTF-8",
       [&] { list_.FindItem("B")->ResourceInfo()->SetNotes("zuc\xFF"); },
       "zuc",
       {"B", "A"}},
      {"everything", [] {}, "", {"B", "A"}},
      {"renamed, then sorted only",
       [&] { list_.FindItem("A")->ResourceInfo()->SetName("aaa"); },
       std::nullopt,
       {"A", "B"}},
      {"added, then sorted only",
       [&] { list_.AddResourceInfo(MakeInfo({.id = "E", .name = "a"})); },
       std::nullopt,
       {"E", "A", "B"}},
  };
  for (const auto& step : steps) {
    step.change();
    if (step.pattern) {
      list_.SearchCriteria().Keywords = *step.pattern;
      ASSERT_TRUE(list_.SearchAndSort().IsSuccess()) << step.what;
    } else {
      // With no search in between, Sort has to notice the changed name or the added item by
      // itself.
      list_.Sort();
    }
    EXPECT_EQ(ResultIds(), step.expected) << step.what;
  }
  // The text that is not UTF-8 is matched as it reads once decoded, where the page counts in UTF-16.
  list_.SearchCriteria().Keywords = "\\x{FFFD}";
  ASSERT_TRUE(list_.Search().IsSuccess());
  ASSERT_EQ(ResultIds(), std::vector<std::string>{"B"});
  // The letters z, u and c take units 0 to 2, and the stray byte is decoded to one replacement
  // character at 3.
  EXPECT_EQ(Result("B")->NotesMatches(), (TextMatches{{3, 1}}));
}

// The list finds result entries by id through an index that every change must keep in step: after each step
// of a session the neighbours of every id, and what a delete removes, are what a walk over the results finds.
TEST_F(SearchedListTest, IdIndexFollowsEveryChange) {
  // X is not added by any step, so looking up an unknown id is checked after each change as well.
  const std::vector<std::string> ids{"A", "B", "C", "D", "E", "F", "G", "X"};
  // Finds the answer without the index: the first entry with the id decides, its successor is
  // preferred, then its predecessor, then null. The null checks are needed because one step adds
  // an entry without an item.
  const auto walkedNeighbour = [&](const std::string& id) -> std::shared_ptr<SearchedItem> {
    const auto& results = list_.Results();
    for (size_t i = 0; i < results.size(); ++i) {
      const auto& entry = results[i]->ResourceItem();
      if (!entry || !entry->ResourceInfo() || entry->ResourceInfo()->Id() != id) continue;
      if (i + 1 < results.size()) return results[i + 1];
      return i > 0 ? results[i - 1] : nullptr;
    }
    return nullptr;
  };
  const auto withId = [&](const std::string& id) {
    return static_cast<size_t>(
        std::count_if(list_.Results().begin(), list_.Results().end(), [&](const auto& r) {
          return r->ResourceItem() && r->ResourceItem()->ResourceInfo() &&
                 r->ResourceItem()->ResourceInfo()->Id() == id;
        }));
  };
  // ASSERT_TRUE needs a function returning void, and on failure it leaves this lambda only, not
  // the test.
  const auto search = [&](const std::string& pattern, SortBy order) {
    list_.SearchCriteria().Keywords = pattern;
    list_.SearchCriteria().SortBy = order;
    ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  };
  // Makes an item the list has not seen, so saving it under a present id tests replacement and not
  // the update of a known entry.
  const auto entryOf = [](Fields fields) {
    auto entry = std::make_shared<ResourceItem>();
    entry->SetResourceInfo(MakeInfo(fields));
    return entry;
  };
  // One continuous session: a step builds on the results and the sort order left by those before
  // it.
  const std::vector<std::pair<std::string, std::function<void()>>> steps{
      {"fill",
       [&] {
         Fill({{.id = "A", .name = "apple"},
               {.id = "B", .name = "berry"},
               {.id = "C", .name = "cherry"},
               {.id = "D", .name = "date"},
               {.id = "E", .name = "elder"}});
       }},
      {"search and sort", [&] { search("e", SortBy::ResourceNameDesc); }},
      {"save an item that does not match", [&] { list_.SaveResourceItem(list_.FindItem("C")); }},
      {"save a new item", [&] { list_.SaveResourceItem(entryOf({.id = "F", .name = "fig"})); }},
      {"save a renamed item",
       [&] {
         list_.FindItem("A")->ResourceInfo()->SetName("zucchini");
         // The order is still by name descending, so "zucchini" moves to the front.
         EXPECT_EQ(list_.SaveResourceItem(list_.FindItem("A")), 0);
       }},
      {"save another entry under a present id",
       [&] { list_.SaveResourceItem(entryOf({.id = "D", .name = "dill"})); }},
      {"sort",
       [&] {
         list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
         list_.Sort();
       }},
      {"delete",
       [&] {
         list_.Delete("B");
         EXPECT_EQ(withId("B"), 0u);
       }},
      {"add ordered and unordered",
       [&] {
         list_.AddResourceItem(entryOf({.id = "G", .name = "grape"}), true);
         list_.AddResourceInfo(MakeInfo({.id = "B", .name = "banana"}));
       }},
      {"a second result entry for one id",
       [&] {
         // Goes straight into the results, past the check that refuses a present id, which is how
         // one id comes to have two entries.
         list_.AddOrdered(std::make_shared<SearchedItem>(list_.FindItem("E")));
         // An entry with no item has no id to index, yet it shifts the positions of those behind
         // it.
         list_.AddOrdered(std::make_shared<SearchedItem>(nullptr));
         EXPECT_EQ(withId("E"), 2u);
       }},
      {"save while the id has two entries", [&] { list_.SaveResourceItem(list_.FindItem("E")); }},
      {"delete both entries of an id",
       [&] {
         // A single call must remove both entries, so the index may not stop at the first one it
         // knows.
         list_.Delete("E");
         EXPECT_EQ(withId("E"), 0u);
       }},
      {"search again", [&] { search("", SortBy::CreateDateAsc); }},
      {"delete after the search",
       [&] {
         list_.Delete("A");
         EXPECT_EQ(withId("A"), 0u);
       }},
  };
  for (const auto& [step, run] : steps) {
    const size_t before = list_.Results().size();
    run();
    for (const auto& id : ids) {
      EXPECT_EQ(list_.NextOrPreviousSearchedItem(id), walkedNeighbour(id)) << step << ": " << id;
      // The step's label sets the limit: two entries are allowed only in the two steps that work
      // with the duplicate. Rewording those labels changes what is checked.
      EXPECT_LE(withId(id), step.starts_with("a second") || step.starts_with("save while") ? 2u : 1u)
          << step << ": " << id;
    }
    if (step.starts_with("save a renamed")) {
      // Moving a renamed item must neither lose its old entry nor leave a second one behind.
      EXPECT_EQ(list_.Results().size(), before) << step;
    }
  }
}

// The search and the sort as they were first written, kept as the reference: QRegularExpression over the
// fields converted to UTF-16, and the current locale's collator comparing the texts themselves.
class ReferenceSearch {
 public:
  static TextMatches Matches(const QRegularExpression& expression, const std::string& text) {
    TextMatches matches;
    // One default match stands for "matches everything", even for an empty text. Running the
    // expression would instead yield an empty match at each position.
    if (expression.pattern().isEmpty()) return {TextMatch{}};
    auto iterator = expression.globalMatch(QString::fromStdString(text));
    while (iterator.hasNext()) {
      const auto match = iterator.next();
      // QString offsets are UTF-16 units, the same unit in which the list reports its matches.
      matches.push_back(
          {static_cast<uint32_t>(match.capturedStart()), static_cast<uint32_t>(match.capturedLength())});
    }
    return matches;
  }

  int Compare(SortBy order, const ResourceInfo& a, const ResourceInfo& b) const {
    const auto text = [&](const std::string& x, const std::string& y) {
      const int result = collator_.compare(QString::fromStdString(x), QString::fromStdString(y));
      // The collator promises only a sign, so it is reduced to -1, 0 or 1.
      return (result > 0) - (result < 0);
    };
    const auto byName = [&] {
      const int name = text(a.Name(), b.Name());
      return name != 0 ? name : text(a.Username(), b.Username());
    };
    const auto created = [](const ResourceInfo& info) {
      // No creation time becomes the smallest value, which puts such items before any dated one
      // when ascending. Only whole seconds are compared.
      return info.ResourceData().has_created() ? info.ResourceData().created().seconds() : INT64_MIN;
    };
    int result = 0;
    switch (order) {
      case SortBy::ResourceNameAsc:
      case SortBy::ResourceNameDesc:
        result = byName();
        break;
      case SortBy::CreateDateAsc:
      case SortBy::CreateDateDesc:
        result = created(a) != created(b) ? (created(a) < created(b) ? -1 : 1) : byName();
        break;
      case SortBy::ResourceTypeAsc:
      case SortBy::ResourceTypeDesc:
        // Types are tested for identical text first, so "web" and "Web" go to the collator and do
        // not fall through to the name. The user name is not consulted in this order.
        result = a.Type() == b.Type() ? text(a.Name(), b.Name()) : text(a.Type(), b.Type());
        break;
    }
    // Relies on the numbering of SortBy: even values are the ascending orders, odd ones the
    // descending. Negating the result reverses the tie-breaks too.
    const bool ascending = static_cast<int>(order) % 2 == 0;
    return ascending ? result : -result;
  }

 private:
  QCollator collator_{QLocale()};
};

class SearchedListAgainstReferenceTest : public SearchedListTest {
 protected:
  // The id is set separately from the generated record, which fills the other fields. The items go
  // in unsorted, in the order they are generated.
  void FillRealistic(size_t count) {
    Testing::RealisticItems generator(7);
    for (size_t i = 0; i < count; ++i) {
      auto info = std::make_shared<ResourceInfo>();
      info->SetId(generator.NextId());
      info->SetResourceData(generator.NextItem());
      list_.AddResourceInfo(std::move(info));
    }
  }

  // What the reference finds, in the list's order of items.
  std::vector<std::string> ReferenceIds(const std::string& pattern) const {
    // Needs an info on each item, since entries are dereferenced unchecked. The ids come in order
    // of addition, so they can be compared as a sequence with a plain Search but not with a sorted
    // list.
    const QRegularExpression expression(QString::fromStdString(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> ids;
    for (const auto& entry : list_.AllItems()) {
      const auto& info = *entry->ResourceInfo();
      if (!Matches(expression, info.Username()).empty() || !Matches(expression, info.Notes()).empty() ||
          !Matches(expression, info.Name()).empty()) {
        ids.push_back(info.Id());
      }
    }
    return ids;
  }

  static TextMatches Matches(const QRegularExpression& expression, const std::string& text) {
    return ReferenceSearch::Matches(expression, text);
  }

  // Built after the base fixture's members, so its collator gets the pinned locale just as the
  // list does.
  ReferenceSearch reference_;
};

// Typical patterns in every order: the same items, the same matches, and an order that the reference
// comparison agrees with (ties may come out either way).
TEST_F(SearchedListAgainstReferenceTest, PatternsAndOrdersGiveWhatTheReferenceGives) {
  FillRealistic(400);
  // Mixes plain words, upper case, non-Latin scripts, anchors, classes, repeats and alternatives,
  // so that plain text and real expressions are both compared with the reference.
  const std::vector<std::string> patterns{
      "",         "g",      "gm",        "gmail",     "BANK",          "пароль",      "密码",
      "straße",   "^g",     "bank|card", "\\d{4}",    "@gmail\\.com$", "(work|home)", "^[a-f]",
      "pin \\d+", "пар.ль", "é",         "\\bthe\\b",
  };
  for (const auto& pattern : patterns) {
    list_.SearchCriteria().Keywords = pattern;
    ASSERT_TRUE(list_.Search().IsSuccess()) << pattern;
    // Compared before any sort, while both sides are in order of addition.
    ASSERT_EQ(ResultIds(), ReferenceIds(pattern)) << pattern;
    const QRegularExpression expression(QString::fromStdString(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const auto& item : list_.Results()) {
      const auto& info = *item->ResourceItem()->ResourceInfo();
      EXPECT_EQ(item->NameMatches(), Matches(expression, info.Name())) << pattern << " " << info.Id();
      EXPECT_EQ(item->UsernameMatches(), Matches(expression, info.Username())) << pattern << " " << info.Id();
      EXPECT_EQ(item->NotesMatches(), Matches(expression, info.Notes())) << pattern << " " << info.Id();
      EXPECT_EQ(list_.FindItem(info.Id())->SearchedItem(), item);
    }
    for (int order = 0; order <= 5; ++order) {
      list_.SearchCriteria().SortBy = static_cast<SortBy>(order);
      list_.Sort();
      const auto& results = list_.Results();
      // The neighbour check below cannot see a lost entry, so the count is checked first.
      ASSERT_EQ(results.size(), ReferenceIds(pattern).size());
      // If each entry is no greater than its successor, the whole list is ordered. Starting at 1
      // also covers an empty result, where i - 1 would otherwise wrap round.
      for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_LE(
            reference_.Compare(static_cast<SortBy>(order), *results[i - 1]->ResourceItem()->ResourceInfo(),
                               *results[i]->ResourceItem()->ResourceInfo()),
            0)
            << pattern << " order " << order << " at " << i;
      }
    }
  }
}

// A folder's readers hand over their items in a few runs, each in name order, which the list merges instead
// of sorting them all; the orders must be the reference's either way.
TEST_F(SearchedListAgainstReferenceTest, ItemsAddedInSortedRunsAreOrderedAsTheReferenceOrdersThem) {
  Testing::RealisticItems generator(11);
  // Must use the same locale as the list, because the sort keys made with it below are compared
  // with keys of the list's own.
  const QCollator collator{QLocale()};
  // A strict "less" as std::sort requires: equal name and user name give false both ways round.
  const auto nameThenUsernameLess = [&](const auto& a, const auto& b) {
    const int name = collator.compare(QString::fromStdString(a->Name()), QString::fromStdString(b->Name()));
    return name != 0 ? name < 0
                     : collator.compare(QString::fromStdString(a->Username()),
                                        QString::fromStdString(b->Username())) < 0;
  };
  // Four runs of 150 make 600 items. In each run i = 0, 10, ... 140 get the shared name, so 15 per
  // run and 60 in all tie by name across the runs.
  for (int run = 0; run < 4; ++run) {
    std::vector<std::shared_ptr<ResourceInfo>> batch;
    for (int i = 0; i < 150; ++i) {
      auto info = std::make_shared<ResourceInfo>();
      info->SetId(generator.NextId());
      auto data = generator.NextItem();
      // Equal names across runs, so that ties between runs are ranked too.
      if (i % 10 == 0) data.set_resource_name("Shared name");
      info->SetResourceData(data);
      batch.push_back(std::move(info));
    }
    std::sort(batch.begin(), batch.end(), nameThenUsernameLess);
    for (auto& info : batch) {
      // Made before the info is moved away on the next line, since the keys are read from it.
      auto keys = SearchedList::MakeSortKeys(collator, *info);
      list_.AddResourceInfo(std::move(info), std::move(keys));
    }
  }
  for (int order = 0; order <= 5; ++order) {
    list_.SearchCriteria().SortBy = static_cast<SortBy>(order);
    list_.Sort();
    const auto& results = list_.Results();
    // A count of 600 also shows that no item was refused for a repeated id.
    ASSERT_EQ(results.size(), 600u);
    for (size_t i = 1; i < results.size(); ++i) {
      EXPECT_LE(
          reference_.Compare(static_cast<SortBy>(order), *results[i - 1]->ResourceItem()->ResourceInfo(),
                             *results[i]->ResourceItem()->ResourceInfo()),
          0)
          << "order " << order << " at " << i;
    }
  }
}

// Typing a word narrows the list letter by letter; an item edited in between so that it now holds the word
// must not be left out because it did not hold the shorter text.
TEST_F(SearchedListTest, TypingFurtherFindsItemsEditedInBetween) {
  Fill({{.id = "A", .name = "gmail"}, {.id = "B", .name = "bank"}, {.id = "C", .name = "other"}});
  list_.SearchCriteria().Keywords = "g";
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_EQ(ResultIds(), std::vector<std::string>{"A"});
  // B did not hold "g" at the first search, so it is missing from that result. Looking for "gm"
  // only among the earlier finds would leave it out.
  list_.FindItem("B")->ResourceInfo()->SetName("gmail bank");
  list_.SearchCriteria().Keywords = "gm";
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "B"}));
  list_.SearchCriteria().Keywords = "gma";
  ASSERT_TRUE(list_.Search().IsSuccess());
  // A second extension with no edit in between: B must now be part of what is narrowed.
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "B"}));
}

// A result entry that someone outside the list still holds is not refilled by the next search.
TEST_F(SearchedListTest, HeldResultEntriesKeepTheirMatches) {
  Fill({{.id = "A", .name = "abc"}});
  list_.SearchCriteria().Keywords = "a";
  ASSERT_TRUE(list_.Search().IsSuccess());
  // This extra owner is what keeps the search from filling the entry again.
  const auto held = Result("A");
  list_.SearchCriteria().Keywords = "c";
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_EQ(held->NameMatches(), (TextMatches{{0, 1}}));
  // The item gets a fresh entry, so the held one still tells of "a" at 0 while the new one has "c"
  // at 2.
  EXPECT_NE(Result("A"), held);
  EXPECT_EQ(Result("A")->NameMatches(), (TextMatches{{2, 1}}));
}

// Patterns that make a backtracking matcher take exponential or high polynomial time, over realistic items
// and a few that are made to trigger them: each search ends in bounded time, either with the "too complex"
// error and the list as it was, or with exactly what the reference finds.
TEST_F(SearchedListAgainstReferenceTest, WorstPatternsStopInBoundedTimeOrMatchCorrectly) {
  FillRealistic(2000);
  // The closing "!" makes patterns such as "(a+)+$" fail at the end after a long run. A
  // backtracking matcher then tries each way to split the run: three letters have 4 splits, and
  // each further letter doubles that.
  Fill({
      {.id = "runs",
       .name = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
       .notes = std::string(5000, 'a') + "!"},
      {.id = "words",
       .name = "x",
       .notes = "one two three four five six seven eight nine ten eleven twelve."},
      {.id = "long", .name = "y", .notes = std::string(20000, 'x')},
  });
  // Gives the list a known result, against which an aborted search can be checked.
  list_.SearchCriteria().Keywords = "bank";
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  auto before = list_.Results();

  const std::vector<std::string> patterns{
      "(a+)+$",      "(\\w+\\s?)+$", "(a|aa)+$",         "(.*a){12}",   "(x+x+)+y",
      "(\\w|\\d)+!", "(.*)*x{20}",   "^(a?){25}a{25}$",  "((ab)*|a)*c", "(\\s*\\w*)*;",
      "(a*)*b",      "(?:a|a)*$",    "(.*){1,1000}[bc]", "(\\w+)*@",    "((a|b)*)*c",
  };
  for (const auto& pattern : patterns) {
    list_.SearchCriteria().Keywords = pattern;
    // The steady clock does not jump when the system time is set, so the measured span is
    // reliable.
    const auto start = std::chrono::steady_clock::now();
    const auto result = list_.SearchAndSort();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The bound is a tenth of a second for 10,000 items; a loaded test machine gets ample room.
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << pattern;
    if (result.IsError()) {
      EXPECT_NE(result.Message().value_or("").find("too complex"), std::string::npos) << pattern;
      // The failed search must leave the very entries of the last good one, so the copy in
      // "before" stays valid for the next pattern.
      EXPECT_EQ(list_.Results(), before) << pattern;
      continue;
    }
    // The results are sorted while the reference ids are in order of addition, so both are
    // compared as sets.
    std::set<std::string> found;
    for (const auto& item : list_.Results()) found.insert(item->ResourceItem()->ResourceInfo()->Id());
    // Runs after the clock has been read, because QRegularExpression backtracks itself and its
    // time must not count.
    const auto expected = ReferenceIds(pattern);
    EXPECT_EQ(found, std::set<std::string>(expected.begin(), expected.end())) << pattern;
    // The successful pattern has replaced the results, so the known state is set up again and
    // copied anew; the old copy would not match the new entries.
    list_.SearchCriteria().Keywords = "bank";
    ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
    before = list_.Results();
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
