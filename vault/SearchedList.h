#pragma once

#include <QCollator>
#include <QCollatorSortKey>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/client/ResponseModel.h"
#include "vault/ResourceItem.h"
#include "vault/SearchCriteria.h"
#include "vault/SearchIndex.h"
#include "vault/SearchPattern.h"
#include "vault/SearchTexts.h"
#include "vault/SearchedItem.h"
#include "vault/UtcDateTime.h"

namespace Tavri::App::PasswordManager::Client {

// Every item of an open folder by id, and the result list: the items that match the search pattern, in the
// chosen order. Texts are compared linguistically in the current locale (case-sensitive), as the user reads
// them.
class SearchedList {
 public:
  SearchedList();
  SearchedList(const SearchedList&) = delete;
  SearchedList& operator=(const SearchedList&) = delete;

  // In the order in which the items were added.
  const std::vector<std::shared_ptr<ResourceItem>>& AllItems() const { return allItems_; }
  std::shared_ptr<ResourceItem> FindItem(std::string_view id) const;
  bool ExistsId(std::string_view id) const;
  std::vector<std::shared_ptr<ResourceInfo>> SourceAsResourceInfos() const;

  Client::SearchCriteria& SearchCriteria() { return criteria_; }
  const Client::SearchCriteria& SearchCriteria() const { return criteria_; }

  const std::vector<std::shared_ptr<SearchedItem>>& Results() const { return results_; }
  // The order that the last Sort chose.
  SortBy Comparison() const { return comparison_; }

  // Rebuilds the result list from every item that matches the pattern in its name, user name or notes. An
  // invalid pattern, or one too complex to match in bounded time, is an error result and leaves the list as
  // it was.
  Vorkel::Common::Http::ResponseModel<> Search();
  // Orders the result list by SearchCriteria().SortBy; an order outside the six is an ArgumentError and
  // changes nothing.
  void Sort();
  // Search, then Sort when the search succeeded.
  Vorkel::Common::Http::ResponseModel<> SearchAndSort();

  // Inserts before the first entry that does not sort before the item; returns its index. In a list that the
  // last Sort ordered, the place is found by halving.
  int AddOrdered(std::shared_ptr<SearchedItem> item);
  // Appends the item to both lists; -1 and no change when its id is present already.
  int AddResourceInfo(std::shared_ptr<ResourceInfo> info);
  // The same with the item's sort keys made beforehand in CollationLocale(), as the folder's readers do.
  int AddResourceInfo(std::shared_ptr<ResourceInfo> info, SortKeys keys);
  // Makes room for this many items, as before adding a folder's items.
  void Reserve(size_t items);
  QLocale CollationLocale() const { return collator_.locale(); }
  // Makes an item's sort keys as the list would, with any collator of CollationLocale().
  static SortKeys MakeSortKeys(const QCollator& collator, const ResourceInfo& info);
  int AddResourceItem(std::shared_ptr<ResourceItem> entry, bool ordered);
  // Puts a saved item at its place in the current order, whether it matches the pattern or not.
  int SaveResourceItem(std::shared_ptr<ResourceItem> entry);
  void Delete(std::string_view id);
  // The entry after the first one with that id; none when there is none after it or no entry has the id.
  std::shared_ptr<SearchedItem> NextSearchedItem(std::string_view id) const;
  // The entry after the one with that id, else the one before it; none when there is neither.
  std::shared_ptr<SearchedItem> NextOrPreviousSearchedItem(std::string_view id) const;

  int SortByResourceNameAsc(const SearchedItem& a, const SearchedItem& b) const;
  int SortByResourceNameDesc(const SearchedItem& a, const SearchedItem& b) const;
  int SortByCreateDateAsc(const SearchedItem& a, const SearchedItem& b) const;
  int SortByCreateDateDesc(const SearchedItem& a, const SearchedItem& b) const;
  int SortByResourceTypeAsc(const SearchedItem& a, const SearchedItem& b) const;
  int SortByResourceTypeDesc(const SearchedItem& a, const SearchedItem& b) const;

 private:
  SearchTexts MakeTexts(const ResourceInfo* info) const;
  SearchTexts MakeTexts(const ResourceInfo* info, SortKeys keys) const;
  const SearchTexts& TextsFor(const ResourceItem& entry) const;
  const SearchTexts& TextsFor(const SearchedItem& item) const;
  // Brings every item's ranks up to date with the current texts.
  void RankTexts();
  // Ranks every item's texts afresh.
  void RankAll();
  // Brings the index's rows up to date with every entry and its record.
  void SyncIndex();
  static int Compare(SortBy order, const SearchTexts& a, const SearchTexts& b);
  int Compare(SortBy order, const SearchedItem& a, const SearchedItem& b) const;
  // Entries without an item never have an id.
  static bool HasId(const SearchedItem& item, std::string_view id);
  // The position of the first result entry whose item has this id; the size of the list when there is none.
  size_t ResultPosition(std::string_view id) const;
  // Keeps the id index in step with an entry put into the result list.
  void NoteListed(SearchedItem& item);
  const QCollatorSortKey& TypeKey(const std::string& type) const;

  // An entry's place in each order, as the last ranking left it.
  struct RankRow {
    UtcDateTime created;
    uint32_t name;
    uint32_t nameThenUsername;
    uint32_t type;
    uint32_t typeId;
  };

  // A matching entry and how many matches each of its fields has, in the order of the search's buffer.
  struct Hit {
    uint32_t index;
    uint32_t username;
    uint32_t notes;
    uint32_t name;
  };

  // Asks for the entry of the hit that the search reaches some hits after this one.
  void PrefetchEntry(std::vector<Hit>::const_iterator hit) const;

  std::vector<std::shared_ptr<ResourceItem>> allItems_;
  // Every entry by its item's id. An item's id does not change while it is in the list. Each entry also
  // records the first result entry with its id (ResourceItem::listed_), which a search, every addition and
  // every removal keep up to date.
  struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, std::shared_ptr<ResourceItem>, IdHash, std::equal_to<>> byId_;
  // False once an entry was placed that the index cannot tell apart (a second result entry for one id, or
  // one whose id is not in the list); the result list is then walked by id until the next search.
  bool indexExact_ = true;
  // Beside allItems_: each entry's last SearchedItem, kept for the next search to refill.
  std::vector<std::shared_ptr<SearchedItem>> kept_;
  Client::SearchCriteria criteria_;
  std::vector<std::shared_ptr<SearchedItem>> results_;
  SortBy comparison_ = SortBy::ResourceNameDesc;
  QCollator collator_;
  mutable std::unordered_map<std::string, QCollatorSortKey> typeKeys_;
  // Results_ is in the order of comparison_ since the last Sort; unordered additions and searches end that.
  bool sorted_ = false;
  // The last search that completed, and its pattern when that was plain text.
  uint64_t searchCount_ = 0;
  std::optional<std::string> lastLiteral_;
  // The searched texts of allItems_[i] in row i, for the entries up to its size; the rows of entries added
  // since, and of records changed since indexEdits_, are made by the next search.
  SearchIndex index_;
  uint64_t indexEdits_ = UINT64_MAX;
  // An addition set some entry's listed_, so the next search clears every entry's instead of only those that
  // the last search linked.
  bool listedByAdditions_ = false;
  // Beside results_ while resultRowsExact_: each result entry's index in allItems_. A search makes it exact;
  // an addition that the list cannot place by index ends that until the next search.
  std::vector<uint32_t> resultRows_;
  bool resultRowsExact_ = true;
  // Beside allItems_: each entry's ranks from the last ranking, which hold while no record has changed since
  // rankEdits_ and no entry was added.
  std::vector<RankRow> rankRows_;
  uint64_t rankEdits_ = UINT64_MAX;
  bool ranksStale_ = true;
  // Reused by every search.
  std::vector<Hit> hits_;
  // Every match of a search until it is complete, in the order of hits_: one block that the next search
  // fills again, so it holds the room of the most matches that a search found, no more than the result
  // entries hold themselves.
  TextMatches matchBuffer_;
  mutable SearchTexts emptyTexts_;
  // Raised whenever an item's texts are made again, so that the ranks are made again before the next sort.
  mutable uint64_t textsGeneration_ = 1;
  uint64_t rankGeneration_ = 0;
  uint64_t rankPass_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Client
