#include "vault/SearchedList.h"

#include <algorithm>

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

TextMatches FindMatches(const SearchPattern& pattern, const QString& text) {
  // The empty pattern matches at every position; one empty match says as much as all of them.
  if (pattern.IsEmpty()) return TextMatches{TextMatch{}};
  return pattern.FindAll(text);
}

// The six orders over any kind of key: the collation keys of two items, or their ranks.
template <class Keys>
int CompareBy(SortBy order, const Keys& a, const Keys& b) {
  const auto byName = [&] {
    const int name = a.CompareName(b);
    return name != 0 ? name : a.CompareUsername(b);
  };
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

struct CollationKeys {
  const SearchTexts& texts;
  int CompareName(const CollationKeys& other) const {
    return Sign(texts.nameKey.compare(other.texts.nameKey));
  }
  int CompareUsername(const CollationKeys& other) const {
    return Sign(texts.usernameKey.compare(other.texts.usernameKey));
  }
  int CompareType(const CollationKeys& other) const {
    return Sign(texts.typeKey.compare(other.texts.typeKey));
  }
  bool SameType(const CollationKeys& other) const { return texts.type == other.texts.type; }
  UtcDateTime Created() const { return texts.created; }
};

// The same order as CollationKeys in a small record that a sort of many items moves and compares quickly.
struct RankKeys {
  UtcDateTime created;
  uint32_t name;
  uint32_t username;
  uint32_t type;
  uint32_t typeId;
  size_t position;
  int CompareName(const RankKeys& other) const { return Order(name, other.name); }
  int CompareUsername(const RankKeys& other) const { return Order(username, other.username); }
  int CompareType(const RankKeys& other) const { return Order(type, other.type); }
  bool SameType(const RankKeys& other) const { return typeId == other.typeId; }
  UtcDateTime Created() const { return created; }
};

// Gives each text its place in the order of `less`; texts that neither precedes share one.
template <class Less, class Assign>
void Rank(std::vector<SearchTexts*>& texts, Less less, Assign assign) {
  std::sort(texts.begin(), texts.end(), less);
  uint32_t rank = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && less(texts[i - 1], texts[i])) ++rank;
    assign(*texts[i], rank);
  }
}

}  // namespace

SearchedList::SearchedList() : collator_(QLocale()), emptyTexts_(MakeTexts(nullptr)) {}

std::shared_ptr<ResourceItem> SearchedList::FindItem(std::string_view id) const {
  const auto found = byId_.find(std::string(id));
  return found == byId_.end() ? nullptr : found->second;
}

bool SearchedList::ExistsId(std::string_view id) const { return byId_.contains(std::string(id)); }

std::vector<std::shared_ptr<ResourceInfo>> SearchedList::SourceAsResourceInfos() const {
  std::vector<std::shared_ptr<ResourceInfo>> infos;
  infos.reserve(allItems_.size());
  for (const auto& entry : allItems_) infos.push_back(entry->ResourceInfo());
  return infos;
}

ResponseModel<> SearchedList::Search() {
  const SearchPattern pattern(criteria_.Keywords);
  if (!pattern.IsValid()) return ResponseModel<>::ErrorResponse(pattern.Error());

  results_.clear();
  for (const auto& entry : allItems_) {
    if (!entry->ResourceInfo()) continue;
    const auto& texts = TextsFor(*entry);
    auto usernameMatches = FindMatches(pattern, texts.username);
    auto notesMatches = FindMatches(pattern, texts.notes);
    auto nameMatches = FindMatches(pattern, texts.name);
    if (nameMatches.empty() && usernameMatches.empty() && notesMatches.empty()) {
      entry->SetSearchedItem(nullptr);
      continue;
    }
    auto searched = std::make_shared<SearchedItem>(entry);
    searched->SetUsernameMatches(std::move(usernameMatches));
    searched->SetNotesMatches(std::move(notesMatches));
    searched->SetNameMatches(std::move(nameMatches));
    entry->SetSearchedItem(searched);
    results_.push_back(std::move(searched));
  }
  return ResponseModel<>::SuccessResponse();
}

void SearchedList::Sort() {
  const SortBy order = criteria_.SortBy;
  if (!IsKnown(order)) ThrowUnknown(order);
  comparison_ = order;
  RankTexts();
  std::vector<RankKeys> keyed;
  keyed.reserve(results_.size());
  for (size_t i = 0; i < results_.size(); ++i) {
    const auto& texts = TextsFor(*results_[i]);
    keyed.push_back({texts.created, texts.nameRank, texts.usernameRank, texts.typeRank, texts.typeId, i});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [order](const RankKeys& a, const RankKeys& b) { return CompareBy(order, a, b) < 0; });
  std::vector<std::shared_ptr<SearchedItem>> sorted;
  sorted.reserve(results_.size());
  for (const auto& keys : keyed) sorted.push_back(std::move(results_[keys.position]));
  results_ = std::move(sorted);
}

ResponseModel<> SearchedList::SearchAndSort() {
  auto result = Search();
  if (result.IsSuccess()) Sort();
  return result;
}

int SearchedList::AddOrdered(std::shared_ptr<SearchedItem> item) {
  const CollationKeys keys{TextsFor(*item)};
  const auto place = std::find_if(results_.begin(), results_.end(), [&](const auto& entry) {
    return CompareBy(comparison_, keys, CollationKeys{TextsFor(*entry)}) <= 0;
  });
  const auto inserted = results_.insert(place, std::move(item));
  return static_cast<int>(inserted - results_.begin());
}

int SearchedList::AddResourceInfo(std::shared_ptr<ResourceInfo> info) {
  auto entry = std::make_shared<ResourceItem>();
  entry->SetResourceInfo(std::move(info));
  return AddResourceItem(std::move(entry), false);
}

int SearchedList::AddResourceItem(std::shared_ptr<ResourceItem> entry, bool ordered) {
  if (!entry->ResourceInfo()) throw Vorkel::Common::ArgumentNullError("The list entry has no item.");
  const std::string& id = entry->ResourceInfo()->Id();
  if (ExistsId(id)) return -1;
  auto searched = std::make_shared<SearchedItem>(entry);
  byId_.emplace(id, entry);
  allItems_.push_back(std::move(entry));
  if (ordered) return AddOrdered(std::move(searched));
  results_.push_back(std::move(searched));
  return static_cast<int>(results_.size()) - 1;
}

int SearchedList::SaveResourceItem(std::shared_ptr<ResourceItem> entry) {
  if (!entry->ResourceInfo()) throw Vorkel::Common::ArgumentNullError("The list entry has no item.");
  const std::string& id = entry->ResourceInfo()->Id();
  if (!ExistsId(id)) {
    byId_.emplace(id, entry);
    allItems_.push_back(entry);
  }
  const auto found =
      std::find_if(results_.begin(), results_.end(), [&](const auto& item) { return HasId(*item, id); });
  std::shared_ptr<SearchedItem> searched;
  if (found != results_.end()) {
    searched = std::move(*found);
    results_.erase(found);
  } else {
    searched = std::make_shared<SearchedItem>(std::move(entry));
  }
  return AddOrdered(std::move(searched));
}

void SearchedList::Delete(std::string_view id) {
  const auto found = byId_.find(std::string(id));
  if (found == byId_.end()) return;
  const auto entry = found->second;
  std::erase_if(results_, [&](const auto& item) { return HasId(*item, id); });
  std::erase(allItems_, entry);
  byId_.erase(found);
}

std::shared_ptr<SearchedItem> SearchedList::NextOrPreviousSearchedItem(std::string_view id) const {
  const auto found =
      std::find_if(results_.begin(), results_.end(), [&](const auto& item) { return HasId(*item, id); });
  if (found == results_.end()) return nullptr;
  if (found + 1 != results_.end()) return *(found + 1);
  if (found != results_.begin()) return *(found - 1);
  return nullptr;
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

SearchTexts SearchedList::MakeTexts(const ResourceInfo* info) const {
  static const Proto::ResourceData kEmpty;
  const auto& data = info ? info->ResourceData() : kEmpty;
  const QString name = ToQString(data.resource_name());
  const QString username = ToQString(data.username());
  ++textsGeneration_;
  return SearchTexts{info,
                     info ? info->Revision() : 0,
                     name,
                     username,
                     ToQString(data.resource_notes()),
                     data.resource_type(),
                     collator_.sortKey(name),
                     collator_.sortKey(username),
                     collator_.sortKey(ToQString(data.resource_type())),
                     Proto::Records::ResourceData::CreateDate(data)};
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
  std::vector<SearchTexts*> texts{&emptyTexts_};
  texts.reserve(allItems_.size() + results_.size() + 1);
  // The result list may hold an entry that a save brought in beside the one under the same id.
  for (const auto& entry : allItems_) texts.push_back(const_cast<SearchTexts*>(&TextsFor(*entry)));
  for (const auto& item : results_) texts.push_back(const_cast<SearchTexts*>(&TextsFor(*item)));
  if (rankGeneration_ == textsGeneration_) return;

  Rank(
      texts, [](const SearchTexts* a, const SearchTexts* b) { return a->nameKey.compare(b->nameKey) < 0; },
      [](SearchTexts& t, uint32_t rank) { t.nameRank = rank; });
  Rank(
      texts,
      [](const SearchTexts* a, const SearchTexts* b) { return a->usernameKey.compare(b->usernameKey) < 0; },
      [](SearchTexts& t, uint32_t rank) { t.usernameRank = rank; });
  Rank(
      texts, [](const SearchTexts* a, const SearchTexts* b) { return a->typeKey.compare(b->typeKey) < 0; },
      [](SearchTexts& t, uint32_t rank) { t.typeRank = rank; });
  Rank(
      texts, [](const SearchTexts* a, const SearchTexts* b) { return a->type < b->type; },
      [](SearchTexts& t, uint32_t rank) { t.typeId = rank; });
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
