#include "vault/SearchedList.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

struct Fields {
  std::string id;
  std::string name;
  std::string username = {};
  std::string type = {};
  std::string notes = {};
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
  ~PinnedLocale() { QLocale::setDefault(QLocale::c()); }
};

class SearchedListTest : public ::testing::Test {
 protected:
  SearchedList& Fill(const std::vector<Fields>& items) {
    for (const auto& fields : items) list_.AddResourceInfo(MakeInfo(fields));
    return list_;
  }

  std::vector<std::string> ResultIds() const {
    std::vector<std::string> ids;
    for (const auto& item : list_.Results()) ids.push_back(item->ResourceItem()->ResourceInfo()->Id());
    return ids;
  }

  std::shared_ptr<SearchedItem> Result(const std::string& id) const {
    for (const auto& item : list_.Results()) {
      if (item->ResourceItem()->ResourceInfo()->Id() == id) return item;
    }
    return nullptr;
  }

  PinnedLocale locale_;
  SearchedList list_;
};

TEST_F(SearchedListTest, NewListIsEmptyAndOrderedByNameDescending) {
  EXPECT_EQ(list_.SearchCriteria().Keywords, "");
  EXPECT_EQ(list_.SearchCriteria().SortBy, SortBy::ResourceNameDesc);
  EXPECT_EQ(list_.Comparison(), SortBy::ResourceNameDesc);
  EXPECT_TRUE(list_.Results().empty());
}

TEST_F(SearchedListTest, SixOrders) {
  Fill({
      {.id = "A", .name = "apple", .username = "zed", .type = "mail", .createdMinute = 2},
      {.id = "B", .name = "Banana", .username = "amy", .type = "bank", .createdMinute = 1},
      {.id = "C", .name = "apple", .username = "amy", .type = "web", .createdMinute = 2},
      {.id = "D", .name = "\xC3\x89mile", .type = "Web", .createdMinute = 3},  // "Émile"
      {.id = "E", .name = "cherry", .type = "bank"},
  });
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
    EXPECT_EQ(list_.Comparison(), order);
  }
}

TEST_F(SearchedListTest, ComparersAndTheirTies) {
  Fill({
      {.id = "same1", .name = "n", .username = "u", .type = "t"},
      {.id = "same2", .name = "n", .username = "u", .type = "t"},
      {.id = "otherUser", .name = "n", .username = "v", .type = "t"},
  });
  const auto a = Result("same1");
  const auto b = Result("same2");
  const auto c = Result("otherUser");
  // Equal name and user name compare equal; both sorts may then give either order.
  EXPECT_EQ(list_.SortByResourceNameAsc(*a, *b), 0);
  EXPECT_EQ(list_.SortByResourceNameDesc(*a, *b), 0);
  // Neither has a creation time: equal by date, then by name and user name.
  EXPECT_EQ(list_.SortByCreateDateAsc(*a, *c), -1);
  EXPECT_EQ(list_.SortByCreateDateDesc(*a, *c), 1);
  // The type order has no user-name step.
  EXPECT_EQ(list_.SortByResourceTypeAsc(*a, *c), 0);
  EXPECT_EQ(list_.SortByResourceTypeDesc(*a, *c), 0);
  EXPECT_EQ(list_.SortByResourceNameAsc(*a, *c), -1);
  EXPECT_EQ(list_.SortByResourceNameDesc(*a, *c), 1);
}

TEST_F(SearchedListTest, EntriesWithoutAnItemSortAsEmptyTexts) {
  Fill({{.id = "A", .name = "a"}});
  const SearchedItem orphan(nullptr);
  EXPECT_EQ(list_.SortByResourceNameAsc(orphan, *Result("A")), -1);
  EXPECT_EQ(list_.SortByCreateDateAsc(orphan, orphan), 0);
}

TEST_F(SearchedListTest, UnknownSortOrderChangesNothing) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  list_.Sort();
  for (int32_t value : {6, -1}) {
    list_.SearchCriteria().SortBy = static_cast<SortBy>(value);
    EXPECT_THROW(list_.Sort(), Vorkel::Common::ArgumentError) << value;
    EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list_.Comparison(), SortBy::ResourceNameAsc);
  }
}

TEST_F(SearchedListTest, EditedItemIsSortedByItsNewName) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
  list_.Sort();
  list_.FindItem("A")->ResourceInfo()->SetName("c");
  list_.Sort();
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(SearchedListTest, SearchMatchesNameUserNameAndNotesCaseInsensitively) {
  Fill({
      {.id = "user", .name = "x", .username = "xABCx"},
      {.id = "name", .name = "Abc bank"},
      {.id = "notes", .name = "y", .notes = "see abc"},
      {.id = "type", .name = "z", .type = "abc"},
      {.id = "path", .name = "w", .filePath = "/abc"},
      {.id = "empty", .name = ""},
  });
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
  EXPECT_EQ(item->NameMatches(), (TextMatches{{1, 2}, {3, 2}}));
  EXPECT_EQ(item->UsernameMatches(), (TextMatches{{0, 1}}));
  EXPECT_EQ(item->NotesMatches(), TextMatches{});
  EXPECT_EQ(list_.FindItem("A")->SearchedItem(), item);

  list_.SearchCriteria().Keywords = "zzz";
  ASSERT_TRUE(list_.Search().IsSuccess());
  EXPECT_FALSE(list_.FindItem("A")->SearchedItem());
}

TEST_F(SearchedListTest, InvalidPatternLeavesTheListAsItWas) {
  Fill({{.id = "A", .name = "apple"}, {.id = "B", .name = "berry"}});
  list_.SearchCriteria().Keywords = "app";
  ASSERT_TRUE(list_.SearchAndSort().IsSuccess());
  const auto before = list_.Results();
  const auto linkBefore = list_.FindItem("A")->SearchedItem();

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
  EXPECT_EQ(list_.FindItem("B")->ResourceInfo()->Name(), "b");
  EXPECT_EQ(list_.AllItems().size(), 2u);

  // Unordered additions append, even into a sorted list.
  EXPECT_EQ(list_.AddResourceInfo(MakeInfo({.id = "A", .name = "a"})), 2);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "D", "A"}));

  // Ordered additions go before the first entry that does not sort before them, equal ones included.
  auto entry = std::make_shared<ResourceItem>();
  entry->SetResourceInfo(MakeInfo({.id = "D2", .name = "d"}));
  EXPECT_EQ(list_.AddResourceItem(entry, true), 1);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "D2", "D", "A"}));
  EXPECT_TRUE(list_.ExistsId("D2"));
  EXPECT_FALSE(list_.ExistsId("d2"));

  std::vector<std::string> allIds;
  for (const auto& info : list_.SourceAsResourceInfos()) allIds.push_back(info->Id());
  EXPECT_EQ(allIds, (std::vector<std::string>{"B", "D", "A", "D2"}));
}

TEST_F(SearchedListTest, SavedItemIsShownAtItsPlaceEvenWhenItDoesNotMatch) {
  Fill({{.id = "A", .name = "a"}, {.id = "C", .name = "c"}, {.id = "E", .name = "e"}});
  list_.SearchCriteria().SortBy = SortBy::ResourceNameAsc;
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
  EXPECT_EQ(list_.SaveResourceItem(renamed), 3);
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"B", "C", "E", "A"}));
  EXPECT_EQ(list_.AllItems().size(), 4u);
}

TEST_F(SearchedListTest, DeleteAndNeighbours) {
  Fill({{.id = "A", .name = "a"}, {.id = "B", .name = "b"}, {.id = "C", .name = "c"}});
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("A"), Result("B"));
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("C"), Result("B"));
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("X"), nullptr);

  list_.Delete("B");
  EXPECT_FALSE(list_.ExistsId("B"));
  EXPECT_EQ(ResultIds(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(list_.AllItems().size(), 2u);
  list_.Delete("B");
  list_.Delete("C");
  EXPECT_EQ(list_.NextOrPreviousSearchedItem("A"), nullptr);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
