#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <string>

#include "common/proto/Utils.h"
#include "proto/AssociatedDataItem.pb.h"

namespace Tavri::Proto {

using AssociatedDataItemList = google::protobuf::RepeatedPtrField<AssociatedDataItem>;

// The key/value items shared by the associated data records. Keys are meant to be unique within a record; a
// report over a record that repeats one would be ambiguous, so the comparison refuses it.
struct AssociatedDataItems {
  // Key to value in item order; a repeated key is an ArgumentError.
  static Vorkel::Common::Proto::OrderedDictionary ToDictionary(const AssociatedDataItemList& items);

  // One entry per key whose values differ: the own keys in item order, then the keys only the other has.
  // The own items are checked for repeated keys before the other's.
  static void AppendDifference(std::string& report, const AssociatedDataItemList& own,
                               const AssociatedDataItemList& other);

  // Replaces the items by the entries in order. An absent value (ArgumentNullError) or a repeated key
  // (ArgumentError) is refused before anything changes.
  static void Replace(AssociatedDataItemList& items, const Vorkel::Common::Proto::OrderedDictionary& entries);
};

}  // namespace Tavri::Proto
