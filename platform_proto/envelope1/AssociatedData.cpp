/*
 * Compares and replaces the key/value items of an associated data record. For a comparison both
 * records become ordered dictionaries, a step that refuses repeated keys, and a shared routine
 * then writes the report from them. Replacement runs the other way, from dictionary to record, in
 * two passes: one that checks, one that writes.
 */
#include "platform_proto/envelope1/AssociatedData.h"

#include <string_view>
#include <unordered_set>

#include "common/proto/Errors.h"

namespace Vorkel::Proto::Envelope1::Records {
namespace {

using Common::Proto::OrderedDictionary;

OrderedDictionary ToDictionary(const Envelope1::AssociatedData& record) {
  OrderedDictionary dictionary;
  dictionary.reserve(static_cast<size_t>(record.associated_data_items_size()));
  // Holds views into the record's keys rather than copies, so the record must not change while the
  // set is in use.
  std::unordered_set<std::string_view> seen;
  for (const auto& item : record.associated_data_items()) {
    if (!seen.insert(item.key()).second) {
      throw Common::ArgumentError("The associated data holds the key '" + item.key() +
                                  "' more than once, so it cannot be compared.");
    }
    dictionary.emplace_back(item.key(), item.value());
  }
  return dictionary;
}

}  // namespace

std::string AssociatedData::DifferenceWith(const Envelope1::AssociatedData& own,
                                           const std::optional<Envelope1::AssociatedData>& other) {
  // Own is not converted on this path, so a repeated key in it raises no error when there is
  // nothing to compare with.
  if (!other) return {};
  std::string report;
  AppendDifferenceInItems(own, *other, report);
  return report;
}

std::string AssociatedData::DifferenceInItemsWith(const Envelope1::AssociatedData& own,
                                                  const std::optional<Envelope1::AssociatedData>& other) {
  return DifferenceWith(own, other);
}

void AssociatedData::AppendDifferenceInItems(const Envelope1::AssociatedData& own,
                                             const Envelope1::AssociatedData& other, std::string& report) {
  // Both conversions must finish before the report is handed on; a repeated key in either record
  // then throws with the report still as the caller passed it.
  const auto ownDictionary = ToDictionary(own);
  const auto otherDictionary = ToDictionary(other);
  Common::Proto::Utils::DictionaryDifference(report, ownDictionary, otherDictionary);
}

void AssociatedData::CopyCarriedOverFields(Envelope1::AssociatedData&, const Envelope1::AssociatedData&) {}

void AssociatedData::SetAssociatedDataItems(Envelope1::AssociatedData& own,
                                            const OrderedDictionary& entries) {
  std::unordered_set<std::string_view> seen;
  for (const auto& [key, value] : entries) {
    if (!value) throw Common::ArgumentNullError("The associated data item '" + key + "' has no value.");
    if (!seen.insert(key).second) {
      throw Common::ArgumentError("The associated data would hold the key '" + key + "' more than once.");
    }
  }
  // Clearing waits until every entry has passed the loop above. Empty entries pass it at once and
  // leave the record without items.
  own.clear_associated_data_items();
  for (const auto& [key, value] : entries) {
    auto* item = own.add_associated_data_items();
    item->set_key(key);
    item->set_value(*value);
  }
}

}  // namespace Vorkel::Proto::Envelope1::Records
