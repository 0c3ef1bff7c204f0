/*
 * Converts between a record's associated data items and an ordered key/value dictionary, and
 * reports how two item lists differ. Reading and replacing both track the keys already met in a
 * set and throw on a repeat. The difference report turns both lists into dictionaries first and
 * leaves the comparison itself to the shared dictionary helper.
 */
#include "proto/AssociatedDataItems.h"

#include <string_view>
#include <unordered_set>

#include "common/proto/Errors.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::OrderedDictionary;

[[noreturn]] void ThrowDuplicateKey(const std::string& key) {
  throw Vorkel::Common::ArgumentError("The associated data holds the key '" + key +
                                      "' more than once, so it cannot be compared.");
}

}  // namespace

// Items land in the dictionary in list order. An empty list gives an empty dictionary.
OrderedDictionary AssociatedDataItems::ToDictionary(const AssociatedDataItemList& items) {
  OrderedDictionary dictionary;
  dictionary.reserve(static_cast<size_t>(items.size()));
  // The views point at the keys inside the items, not at the dictionary's copies, so the
  // dictionary may grow without invalidating them.
  std::unordered_set<std::string_view> seen;
  for (const auto& item : items) {
    if (!seen.insert(item.key()).second) ThrowDuplicateKey(item.key());
    dictionary.emplace_back(item.key(), item.value());
  }
  return dictionary;
}

void AssociatedDataItems::AppendDifference(std::string& report, const AssociatedDataItemList& own,
                                           const AssociatedDataItemList& other) {
  // Both conversions run before the report is touched, so a repeated key in either list leaves the
  // report as it was.
  const auto ownDictionary = ToDictionary(own);
  const auto otherDictionary = ToDictionary(other);
  Vorkel::Common::Proto::Utils::DictionaryDifference(report, ownDictionary, otherDictionary);
}

void AssociatedDataItems::Replace(AssociatedDataItemList& items, const OrderedDictionary& entries) {
  // This first pass changes nothing. With the entries a=1 and then b without a value, it throws at
  // b while the old items are still in place.
  std::unordered_set<std::string_view> seen;
  for (const auto& [key, value] : entries) {
    if (!value) {
      throw Vorkel::Common::ArgumentNullError("The associated data item '" + key + "' has no value.");
    }
    if (!seen.insert(key).second) {
      throw Vorkel::Common::ArgumentError("The associated data would hold the key '" + key +
                                          "' more than once.");
    }
  }
  // Clearing has to wait until the checks have passed; done earlier, a refused entry would leave
  // the record without its old items.
  items.Clear();
  for (const auto& [key, value] : entries) {
    auto* item = items.Add();
    item->set_key(key);
    item->set_value(*value);
  }
}

}  // namespace Tavri::Proto
