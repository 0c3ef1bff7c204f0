#pragma once

#include <optional>
#include <string>

#include "common/proto/Utils.h"
#include "proto/AssociatedData2.pb.h"

namespace Tavri::Proto::Records {

// Difference reports compare the stored associated data (own) with what the item holds now (other). Items are
// compared by key, whatever their order; a record that repeats a key is an ArgumentError. Unknown fields and
// item order play no part, so an empty report does not mean that the records are equal.
struct AssociatedData2 {
  // The key-encryption key name's entry first, then one per differing item. Empty when there is no other
  // record.
  static std::string DifferenceWith(const Proto::AssociatedData2& own,
                                    const std::optional<Proto::AssociatedData2>& other);
  // The items only: the key-encryption key names are not compared.
  static std::string DifferenceInItemsWith(const Proto::AssociatedData2& own,
                                           const std::optional<Proto::AssociatedData2>& other);

  static void AppendDifferenceInKekName(const Proto::AssociatedData2& own,
                                        const Proto::AssociatedData2& other, std::string& report);
  static void AppendDifferenceInItems(const Proto::AssociatedData2& own, const Proto::AssociatedData2& other,
                                      std::string& report);

  // Takes over what a rewrapped key keeps from its stored associated data: the key-encryption key name.
  static void CopyCarriedOverFields(Proto::AssociatedData2& own, const Proto::AssociatedData2& other);

  // Replaces the items by the entries in order. An absent value (ArgumentNullError) or a repeated key
  // (ArgumentError) is refused before anything changes.
  static void SetAssociatedDataItems(Proto::AssociatedData2& own,
                                     const Vorkel::Common::Proto::OrderedDictionary& entries);
};

}  // namespace Tavri::Proto::Records
