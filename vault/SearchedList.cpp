#include "vault/SearchedList.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "common/proto/Errors.h"
#include "vault/ResourceData.h"
#include "vault/SearchPattern.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

using Vorkel::Common::Http::ResponseModel;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int Sign(int value) { return (value > 0) - (value < 0); }

template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsKnown(SortBy order) {
  const auto value = static_cast<int32_t>(order);
  return value >= static_cast<int32_t>(SortBy::ResourceNameAsc) &&
         value <= static_cast<int32_t>(SortBy::ResourceTypeDesc);
}

[[noreturn]] void ThrowUnknown(SortBy order) {
  throw Vorkel::Common::ArgumentError("The sort order " + std::to_string(static_cast<int32_t>(order)) +
                                      " is not known.");
}

// How many hits ahead a search asks for the entries, so that they are in the cache when it reaches them.
constexpr size_t kPrefetchAhead = 16;

// The six orders over any kind of key: the collation keys of two items, or their ranks.
template <class Keys>
int CompareBy(SortBy order, const Keys& a, const Keys& b) {
  const auto byName = [&] { return a.CompareNameThenUsername(b); };
  switch (order) {
    case SortBy::ResourceNameAsc:
      return byName();
    case SortBy::ResourceNameDesc:
      return -byName();
    case SortBy::CreateDateAsc:
    case SortBy::CreateDateDesc: {
      const int date = Order(a.Created(), b.Created());
      const int result = date != 0 ? date : byName();
      return order == SortBy::CreateDateAsc ? result : -result;
    }
    case SortBy::ResourceTypeAsc:
    case SortBy::ResourceTypeDesc: {
      const int result = a.SameType(b) ? a.CompareName(b) : a.CompareType(b);
      return order == SortBy::ResourceTypeAsc ? result : -result;
    }
  }
  ThrowUnknown(order);
}

// Sorts a sequence that is mostly a few ascending runs, as a folder's readers hand over their items, by
// merging the runs; anything else by sorting it.
template <class T, class Less>
void SortRuns(std::vector<T>& values, Less less) {
  constexpr size_t kMostRuns = 32;
  std::vector<size_t> runStarts{0};
  for (size_t i = 1; i < values.size(); ++i) {
    if (!less(values[i], values[i - 1])) continue;
    if (runStarts.size() == kMostRuns) {
      std::sort(values.begin(), values.end(), less);
      return;
    }
    runStarts.push_back(i);
  }
  runStarts.push_back(values.size());
  // Neighbouring runs merged pairwise, round by round, until one is left.
  while (runStarts.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t run = 0; run + 1 < runStarts.size(); run += 2) {
      const auto first = values.begin() + static_cast<ptrdiff_t>(runStarts[run]);
      if (run + 2 < runStarts.size()) {
        std::inplace_merge(first, values.begin() + static_cast<ptrdiff_t>(runStarts[run + 1]),
                           values.begin() + static_cast<ptrdiff_t>(runStarts[run + 2]), less);
        merged.push_back(runStarts[run + 2]);
      } else {
        merged.push_back(runStarts[run + 1]);
      }
    }
    runStarts = std::move(merged);
  }
}

struct CollationKeys {
  const SearchTexts& texts;
  int CompareName(const CollationKeys& other) const {
    return Sign(texts.nameKey.compare(other.texts.nameKey));
  }
  int CompareNameThenUsername(const CollationKeys& other) const {
    const int name = CompareName(other);
    return name != 0 ? name : Sign(texts.usernameKey.compare(other.texts.usernameKey));
  }
  int CompareType(const CollationKeys& other) const {
    return texts.typeKey == other.texts.typeKey ? 0 : Sign(texts.typeKey->compare(*other.texts.typeKey));
  }
  // One key per distinct type text.
  bool SameType(const CollationKeys& other) const { return texts.typeKey == other.texts.typeKey; }
  UtcDateTime Created() const { return texts.created; }
};

// The same order as CollationKeys in a small record that a sort of many items moves and compares quickly.
struct RankKeys {
  UtcDateTime created;
  uint32_t name;
  uint32_t nameThenUsername;
  uint32_t type;
  uint32_t typeId;
  size_t position;
  int CompareName(const RankKeys& other) const { return Order(name, other.name); }
  int CompareNameThenUsername(const RankKeys& other) const {
    return Order(nameThenUsername, other.nameThenUsername);
  }
  int CompareType(const RankKeys& other) const { return Order(type, other.type); }
  bool SameType(const RankKeys& other) const { return typeId == other.typeId; }
  UtcDateTime Created() const { return created; }
};

// The positions of the keys in the order given, equal keys in the order they came.
std::vector<size_t> SortedPositions(SortBy order, std::vector<RankKeys> keyed) {
  std::vector<size_t> positions(keyed.size());
  if (order == SortBy::ResourceNameAsc || order == SortBy::ResourceNameDesc) {
    // One rank decides: counted into place in two passes, where comparing sorts of many results took longer.
    uint32_t top = 0;
    for (const auto& keys : keyed) top = std::max(top, keys.nameThenUsername);
    const bool descending = order == SortBy::ResourceNameDesc;
    const auto bucket = [&](const RankKeys& keys) {
      return descending ? top - keys.nameThenUsername : keys.nameThenUsername;
    };
    std::vector<size_t> starts(size_t{top} + 2, 0);
    for (const auto& keys : keyed) ++starts[bucket(keys) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    for (const auto& keys : keyed) positions[starts[bucket(keys)]++] = keys.position;
    return positions;
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [order](const RankKeys& a, const RankKeys& b) { return CompareBy(order, a, b) < 0; });
  std::transform(keyed.begin(), keyed.end(), positions.begin(),
                 [](const RankKeys& keys) { return keys.position; });
  return positions;
}

}  // namespace

SearchedList::SearchedList() : collator_(QLocale()), emptyTexts_(MakeTexts(nullptr)) {}

std::shared_ptr<ResourceItem> SearchedList::FindItem(std::string_view id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : found->second;
}

bool SearchedList::ExistsId(std::string_view id) const { return byId_.contains(id); }

std::vector<std::shared_ptr<ResourceInfo>> SearchedList::SourceAsResourceInfos() const {
  std::vector<std::shared_ptr<ResourceInfo>> infos;
  infos.reserve(allItems_.size());
  for (const auto& entry : allItems_) infos.push_back(entry->ResourceInfo());
  return infos;
}

void SearchedList::SyncIndex() {
  // Read before the walk: a change made during it is found by the next search.
  const uint64_t edits = ResourceInfo::EditCount();
  if (edits != indexEdits_) {
    for (size_t i = 0; i < index_.Size(); ++i) {
      const ResourceInfo* info = allItems_[i]->ResourceInfo().get();
      if (!SearchIndex::IsCurrent(index_[i], info)) index_.Refresh(i, info);
    }
  }
  index_.Reserve(allItems_.size());
  for (size_t i = index_.Size(); i < allItems_.size(); ++i) index_.Append(allItems_[i]->ResourceInfo().get());
  indexEdits_ = edits;
}

void SearchedList::PrefetchEntry(std::vector<Hit>::const_iterator hit) const {
  // Every entry and its result object lie apart in memory; asking for a later hit's while this one is filled
  // spares a wait for memory at each.
  if (hits_.end() - hit <= static_cast<ptrdiff_t>(kPrefetchAhead)) return;
  const uint32_t ahead = (hit + static_cast<ptrdiff_t>(kPrefetchAhead))->index;
  if (ahead >= allItems_.size()) return;
  __builtin_prefetch(allItems_[ahead].get());
  __builtin_prefetch(kept_[ahead].get());
}

ResponseModel<> SearchedList::Search() {
  SearchPattern pattern(criteria_.Keywords);
  if (!pattern.IsValid()) return ResponseModel<>::ErrorResponse(pattern.Error());
  SyncIndex();

  // Typing one more letter of a plain text: an entry that did not hold the shorter text cannot hold the
  // longer one, unless its record changed since (which makes its row afresh).
  const bool narrowing =
      pattern.Literal() && lastLiteral_ && pattern.Literal()->find(*lastLiteral_) != std::string::npos;
  // The matches are found first and kept aside, so that a pattern that turns out too complex changes nothing.
  pattern.StartSearch(allItems_.size());
  hits_.clear();
  auto& matchBuffer = matchBuffer_;
  matchBuffer.clear();
  // Every empty text gives the same matches; many user names and notes are empty.
  TextMatches inEmptyText;
  if (!pattern.IsEmpty() && !pattern.FindAllInValidUtf8({}, inEmptyText)) {
    return ResponseModel<>::ErrorResponse(std::string(SearchPattern::kTooComplexText));
  }
  const auto find = [&](std::string_view text) {
    if (text.empty()) {
      matchBuffer.insert(matchBuffer.end(), inEmptyText.begin(), inEmptyText.end());
      return true;
    }
    return pattern.FindAllInValidUtf8(text, matchBuffer);
  };
  bool complete = true;
  for (size_t i = 0; i < index_.Size(); ++i) {
    const auto& row = index_[i];
    if (!row.info) continue;
    if (narrowing && row.missedSearch == searchCount_) continue;
    const size_t begin = matchBuffer.size();
    Hit hit{static_cast<uint32_t>(i), 0, 0, 0};
    if (pattern.IsEmpty()) {
      // The empty pattern matches at every position; one empty match says as much as all of them.
      matchBuffer.insert(matchBuffer.end(), 3, TextMatch{});
      hit = {static_cast<uint32_t>(i), 1, 1, 1};
    } else {
      // A field has fewer matches than its text has bytes, and an item file is far smaller than 4 GB.
      size_t mark = begin;
      const auto found = [&](std::string_view text, uint32_t& count) {
        if (!find(text)) return false;
        count = static_cast<uint32_t>(matchBuffer.size() - mark);
        mark = matchBuffer.size();
        return true;
      };
      if (!found(index_.Username(row), hit.username) || !found(index_.Notes(row), hit.notes) ||
          !found(index_.Name(row), hit.name)) {
        complete = false;
        break;
      }
    }
    if (matchBuffer.size() > begin) hits_.push_back(hit);
  }
  if (!complete) return ResponseModel<>::ErrorResponse(std::string(SearchPattern::kTooComplexText));
  // Past the last entry, so that the walk below needs no end test.
  hits_.push_back({static_cast<uint32_t>(allItems_.size()), 0, 0, 0});

  ++searchCount_;
  if (listedByAdditions_) {
    for (const auto& entry : allItems_) entry->listed_ = nullptr;
    listedByAdditions_ = false;
  }
  std::vector<std::shared_ptr<SearchedItem>> results;
  results.reserve(hits_.size());
  results_.clear();
  resultRows_.clear();
  auto hit = hits_.begin();
  size_t taken = 0;
  // Only the entries that match, and those that the last search linked, are reached through their pointers.
  for (size_t i = 0; i < index_.Size(); ++i) {
    auto& row = index_[i];
    if (hit->index == i) PrefetchEntry(hit);
    if (!row.info) {
      // Not searched: its link stays as it was, but it is no longer in the result list.
      if (row.linked) allItems_[i]->listed_ = nullptr;
      continue;
    }
    if (hit->index != i) {
      row.missedSearch = searchCount_;
      if (row.linked) {
        auto& entry = *allItems_[i];
        entry.SetSearchedItem(nullptr);
        entry.listed_ = nullptr;
        row.linked = false;
      }
      continue;
    }
    auto& entry = *allItems_[i];
    // The entry's object from an earlier search is refilled when nothing outside the list holds it, so that
    // no one can tell it from a new one.
    auto& kept = kept_[i];
    std::shared_ptr<SearchedItem> searched;
    if (kept && kept->ResourceItem().get() == &entry && kept.use_count() == 1) {
      searched = kept;
    } else {
      searched = std::make_shared<SearchedItem>(allItems_[i]);
      kept = searched;
    }
    // An entry that matched the last search as well usually links this object already; relinking it would
    // cost two atomic counts on memory that every other entry's search also waits for.
    const auto& linked = entry.searchedItem_;
    if (linked.owner_before(searched) || searched.owner_before(linked)) entry.SetSearchedItem(searched);
    entry.listed_ = searched.get();
    row.linked = true;
    // The entry's matches are the first ones not taken yet.
    const auto first = matchBuffer.begin() + static_cast<ptrdiff_t>(taken);
    taken += size_t{hit->username} + hit->notes + hit->name;
    searched->SetMatches(first, matchBuffer.begin() + static_cast<ptrdiff_t>(taken), hit->username,
                         hit->notes);
    results.push_back(std::move(searched));
    resultRows_.push_back(static_cast<uint32_t>(i));
    ++hit;
  }
  results_ = std::move(results);
  resultRowsExact_ = true;
  indexExact_ = true;
  lastLiteral_ = pattern.Literal();
  sorted_ = false;
  return ResponseModel<>::SuccessResponse();
}

void SearchedList::Sort() {
  const SortBy order = criteria_.SortBy;
  if (!IsKnown(order)) ThrowUnknown(order);
  comparison_ = order;
  RankTexts();
  std::vector<RankKeys> keyed;
  keyed.reserve(results_.size());
  // The ranks beside the entries, read in one pass; the entries themselves only when some result entry is
  // not one of the list's own.
  const bool byRow = resultRowsExact_ && rankRows_.size() == allItems_.size();
  for (size_t i = 0; i < results_.size(); ++i) {
    if (byRow) {
      const auto& row = rankRows_[resultRows_[i]];
      keyed.push_back({row.created, row.name, row.nameThenUsername, row.type, row.typeId, i});
    } else {
      const auto& texts = TextsFor(*results_[i]);
      keyed.push_back(
          {texts.created, texts.nameRank, texts.nameThenUsernameRank, texts.typeRank, texts.typeId, i});
    }
  }
  const std::vector<size_t> positions = SortedPositions(order, std::move(keyed));
  std::vector<std::shared_ptr<SearchedItem>> sorted;
  sorted.reserve(results_.size());
  for (const size_t position : positions) sorted.push_back(std::move(results_[position]));
  results_ = std::move(sorted);
  if (resultRowsExact_) {
    std::vector<uint32_t> rows;
    rows.reserve(positions.size());
    for (const size_t position : positions) rows.push_back(resultRows_[position]);
    resultRows_ = std::move(rows);
  }
  sorted_ = true;
}

ResponseModel<> SearchedList::SearchAndSort() {
  auto result = Search();
  if (result.IsSuccess()) Sort();
  return result;
}

int SearchedList::AddOrdered(std::shared_ptr<SearchedItem> item) {
  const CollationKeys keys{TextsFor(*item)};
  const auto qualifies = [&](const auto& entry) {
    return CompareBy(comparison_, keys, CollationKeys{TextsFor(*entry)}) <= 0;
  };
  // Sorted, the entries that do not qualify all come before those that do.
  const auto place = sorted_ ? std::partition_point(results_.begin(), results_.end(),
                                                    [&](const auto& entry) { return !qualifies(entry); })
                             : std::find_if(results_.begin(), results_.end(), qualifies);
  NoteListed(*item);
  // The entry may be one that the list does not hold; its ranks come from the next full ranking.
  resultRowsExact_ = false;
  ranksStale_ = true;
  const auto inserted = results_.insert(place, std::move(item));
  return static_cast<int>(inserted - results_.begin());
}

void SearchedList::NoteListed(SearchedItem& item) {
  const auto& entry = item.ResourceItem();
  // An entry without an item matches no id, so nothing looks for it.
  if (!entry || !entry->ResourceInfo()) return;
  const auto found = byId_.find(entry->ResourceInfo()->Id());
  if (found == byId_.end()) {
    indexExact_ = false;
    return;
  }
  auto& listed = found->second->listed_;
  if (!listed) {
    listed = &item;
    listedByAdditions_ = true;
  } else if (listed != &item) {
    indexExact_ = false;
  }
}

size_t SearchedList::ResultPosition(std::string_view id) const {
  const auto walk = [&] {
    return static_cast<size_t>(
        std::find_if(results_.begin(), results_.end(), [&](const auto& item) { return HasId(*item, id); }) -
        results_.begin());
  };
  if (!indexExact_) return walk();
  const auto found = byId_.find(id);
  const SearchedItem* listed = found == byId_.end() ? nullptr : found->second->listed_;
  if (!listed) return results_.size();
  // A walk over the pointers alone, which are contiguous: no entry's record is read.
  const auto at =
      std::find_if(results_.begin(), results_.end(), [&](const auto& item) { return item.get() == listed; });
  if (at == results_.end() || !HasId(*listed, id)) return walk();
  return static_cast<size_t>(at - results_.begin());
}

int SearchedList::AddResourceInfo(std::shared_ptr<ResourceInfo> info) {
  auto entry = std::make_shared<ResourceItem>();
  entry->SetResourceInfo(std::move(info));
  return AddResourceItem(std::move(entry), false);
}

void SearchedList::Reserve(size_t items) {
  allItems_.reserve(items);
  kept_.reserve(items);
  results_.reserve(items);
  resultRows_.reserve(items);
  byId_.reserve(items);
}

int SearchedList::AddResourceInfo(std::shared_ptr<ResourceInfo> info, SortKeys keys) {
  auto entry = std::make_shared<ResourceItem>();
  entry->searchTexts_ = std::make_unique<SearchTexts>(MakeTexts(info.get(), std::move(keys)));
  entry->SetResourceInfo(std::move(info));
  return AddResourceItem(std::move(entry), false);
}

int SearchedList::AddResourceItem(std::shared_ptr<ResourceItem> entry, bool ordered) {
  if (!entry->ResourceInfo()) throw Vorkel::Common::ArgumentNullError("The list entry has no item.");
  const std::string& id = entry->ResourceInfo()->Id();
  if (!byId_.try_emplace(id, entry).second) return -1;
  auto searched = std::make_shared<SearchedItem>(entry);
  entry->listed_ = nullptr;
  allItems_.push_back(std::move(entry));
  kept_.push_back(searched);
  ranksStale_ = true;
  if (ordered) return AddOrdered(std::move(searched));
  allItems_.back()->listed_ = searched.get();
  listedByAdditions_ = true;
  results_.push_back(std::move(searched));
  if (resultRowsExact_) resultRows_.push_back(static_cast<uint32_t>(allItems_.size() - 1));
  sorted_ = false;
  return static_cast<int>(results_.size()) - 1;
}

int SearchedList::SaveResourceItem(std::shared_ptr<ResourceItem> entry) {
  if (!entry->ResourceInfo()) throw Vorkel::Common::ArgumentNullError("The list entry has no item.");
  const std::string& id = entry->ResourceInfo()->Id();
  if (!ExistsId(id)) {
    entry->listed_ = nullptr;
    byId_.emplace(id, entry);
    allItems_.push_back(entry);
    kept_.emplace_back();
  }
  const size_t at = ResultPosition(id);
  std::shared_ptr<SearchedItem> searched;
  if (at < results_.size()) {
    searched = std::move(results_[at]);
    results_.erase(results_.begin() + static_cast<ptrdiff_t>(at));
  } else {
    searched = std::make_shared<SearchedItem>(std::move(entry));
  }
  return AddOrdered(std::move(searched));
}

void SearchedList::Delete(std::string_view id) {
  const auto found = byId_.find(id);
  if (found == byId_.end()) return;
  const auto entry = found->second;
  if (indexExact_) {
    // At most the one entry that the index knows has this id.
    const size_t at = ResultPosition(id);
    if (at < results_.size()) results_.erase(results_.begin() + static_cast<ptrdiff_t>(at));
  } else {
    std::erase_if(results_, [&](const auto& item) { return HasId(*item, id); });
  }
  entry->listed_ = nullptr;
  const auto at = std::find(allItems_.begin(), allItems_.end(), entry) - allItems_.begin();
  allItems_.erase(allItems_.begin() + at);
  kept_.erase(kept_.begin() + at);
  if (static_cast<size_t>(at) < index_.Size()) index_.Erase(static_cast<size_t>(at));
  // The others keep their ranks: removing one leaves the rest in order.
  if (static_cast<size_t>(at) < rankRows_.size()) rankRows_.erase(rankRows_.begin() + at);
  resultRowsExact_ = false;
  byId_.erase(found);
}

std::shared_ptr<SearchedItem> SearchedList::NextSearchedItem(std::string_view id) const {
  const size_t found = ResultPosition(id);
  return found + 1 < results_.size() ? results_[found + 1] : nullptr;
}

std::shared_ptr<SearchedItem> SearchedList::NextOrPreviousSearchedItem(std::string_view id) const {
  if (auto next = NextSearchedItem(id)) return next;
  const size_t found = ResultPosition(id);
  return found < results_.size() && found > 0 ? results_[found - 1] : nullptr;
}

int SearchedList::SortByResourceNameAsc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::ResourceNameAsc, a, b);
}
int SearchedList::SortByResourceNameDesc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::ResourceNameDesc, a, b);
}
int SearchedList::SortByCreateDateAsc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::CreateDateAsc, a, b);
}
int SearchedList::SortByCreateDateDesc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::CreateDateDesc, a, b);
}
int SearchedList::SortByResourceTypeAsc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::ResourceTypeAsc, a, b);
}
int SearchedList::SortByResourceTypeDesc(const SearchedItem& a, const SearchedItem& b) const {
  return Compare(SortBy::ResourceTypeDesc, a, b);
}

SortKeys SearchedList::MakeSortKeys(const QCollator& collator, const ResourceInfo& info) {
  return {collator.sortKey(ToQString(info.Name())), collator.sortKey(ToQString(info.Username()))};
}

SearchTexts SearchedList::MakeTexts(const ResourceInfo* info) const {
  static const ResourceInfo kEmpty;
  return MakeTexts(info, MakeSortKeys(collator_, info ? *info : kEmpty));
}

SearchTexts SearchedList::MakeTexts(const ResourceInfo* info, SortKeys keys) const {
  static const Proto::ResourceData kEmpty;
  const auto& data = info ? info->ResourceData() : kEmpty;
  ++textsGeneration_;
  return SearchTexts{info,
                     info ? info->Revision() : 0,
                     std::move(keys.name),
                     std::move(keys.username),
                     &TypeKey(data.resource_type()),
                     Proto::Records::ResourceData::CreateDate(data)};
}

const QCollatorSortKey& SearchedList::TypeKey(const std::string& type) const {
  auto found = typeKeys_.find(type);
  if (found == typeKeys_.end()) found = typeKeys_.emplace(type, collator_.sortKey(ToQString(type))).first;
  return found->second;
}

const SearchTexts& SearchedList::TextsFor(const ResourceItem& entry) const {
  const ResourceInfo* info = entry.ResourceInfo().get();
  if (!info) return emptyTexts_;
  auto& cached = entry.searchTexts_;
  if (!cached || cached->info != info || cached->revision != info->Revision()) {
    cached = std::make_unique<SearchTexts>(MakeTexts(info));
  }
  return *cached;
}

const SearchTexts& SearchedList::TextsFor(const SearchedItem& item) const {
  const auto& entry = item.ResourceItem();
  return entry ? TextsFor(*entry) : emptyTexts_;
}

void SearchedList::RankTexts() {
  // No record changed and no entry came since the last ranking: the ranks beside the entries hold.
  const uint64_t edits = ResourceInfo::EditCount();
  if (!ranksStale_ && edits == rankEdits_ && rankRows_.size() == allItems_.size()) return;
  // Brings every item's texts up to date first, which tells whether any changed. While every result entry is
  // one of the list's own, the entries are all there is.
  for (const auto& entry : allItems_) TextsFor(*entry);
  if (!resultRowsExact_) {
    for (const auto& item : results_) TextsFor(*item);
  }
  if (rankGeneration_ != textsGeneration_) RankAll();
  rankRows_.clear();
  rankRows_.reserve(allItems_.size());
  for (const auto& entry : allItems_) {
    const auto& texts = TextsFor(*entry);
    rankRows_.push_back(
        {texts.created, texts.nameRank, texts.nameThenUsernameRank, texts.typeRank, texts.typeId});
  }
  rankEdits_ = edits;
  ranksStale_ = false;
}

void SearchedList::RankAll() {
  std::vector<SearchTexts*> texts{&emptyTexts_};
  texts.reserve(allItems_.size() + 1);
  ++rankPass_;
  const auto add = [&](const SearchTexts& text) {
    auto& mutableText = const_cast<SearchTexts&>(text);
    if (mutableText.rankPass == rankPass_) return;
    mutableText.rankPass = rankPass_;
    texts.push_back(&mutableText);
  };
  emptyTexts_.rankPass = rankPass_;
  for (const auto& entry : allItems_) add(TextsFor(*entry));
  // The result list may hold an entry that a save brought in beside the one under the same id.
  if (!resultRowsExact_) {
    for (const auto& item : results_) add(TextsFor(*item));
  }

  const auto nameLess = [](const SearchTexts* a, const SearchTexts* b) {
    return a->nameKey.compare(b->nameKey) < 0;
  };
  const auto usernameLess = [](const SearchTexts* a, const SearchTexts* b) {
    return a->usernameKey.compare(b->usernameKey) < 0;
  };
  // By name, then user name among equal names: many items share a name.
  SortRuns(texts, [](const SearchTexts* a, const SearchTexts* b) {
    const int name = a->nameKey.compare(b->nameKey);
    return name != 0 ? name < 0 : a->usernameKey.compare(b->usernameKey) < 0;
  });
  uint32_t nameRank = 0;
  uint32_t nameThenUsernameRank = 0;
  for (auto run = texts.begin(); run != texts.end();) {
    const auto runEnd = std::upper_bound(run, texts.end(), *run, nameLess);
    for (auto at = run; at != runEnd; ++at) {
      if (at != run && usernameLess(*(at - 1), *at)) ++nameThenUsernameRank;
      (*at)->nameRank = nameRank;
      (*at)->nameThenUsernameRank = nameThenUsernameRank;
    }
    ++nameRank;
    ++nameThenUsernameRank;
    run = runEnd;
  }

  // Types are few: order the distinct ones, then look each item's up.
  std::vector<const std::pair<const std::string, QCollatorSortKey>*> types;
  for (const auto& type : typeKeys_) types.push_back(&type);
  std::sort(types.begin(), types.end(),
            [](const auto* a, const auto* b) { return a->second.compare(b->second) < 0; });
  std::unordered_map<const QCollatorSortKey*, std::pair<uint32_t, uint32_t>> typeRanks;
  uint32_t typeRank = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i > 0 && types[i - 1]->second.compare(types[i]->second) < 0) ++typeRank;
    typeRanks.emplace(&types[i]->second, std::pair{typeRank, static_cast<uint32_t>(i)});
  }
  for (auto* text : texts) std::tie(text->typeRank, text->typeId) = typeRanks.at(text->typeKey);
  rankGeneration_ = textsGeneration_;
}

int SearchedList::Compare(SortBy order, const SearchedItem& a, const SearchedItem& b) const {
  return CompareBy(order, CollationKeys{TextsFor(a)}, CollationKeys{TextsFor(b)});
}

bool SearchedList::HasId(const SearchedItem& item, std::string_view id) {
  const auto& entry = item.ResourceItem();
  return entry && entry->ResourceInfo() && entry->ResourceInfo()->Id() == id;
}

}  // namespace Tavri::App::PasswordManager::Client
