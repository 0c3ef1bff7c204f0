#pragma once

#include <optional>
#include <string>

#include "common/proto/Utils.h"
#include "platform_proto/envelope1/AssociatedData.pb.h"

namespace Vorkel::Proto::Envelope1::Records {

// Difference reports compare this record (own, the old values) with another (the new values) key by key,
// whatever the item order. A record that repeats a key would make the report ambiguous, so it is refused with
// an ArgumentError before anything is appended. Unknown fields play no part.
struct AssociatedData {
  // Empty when there is no other record or nothing differs.
  static std::string DifferenceWith(const Envelope1::AssociatedData& own,
                                    const std::optional<Envelope1::AssociatedData>& other);
  static std::string DifferenceInItemsWith(const Envelope1::AssociatedData& own,
                                           const std::optional<Envelope1::AssociatedData>& other);
  static void AppendDifferenceInItems(const Envelope1::AssociatedData& own,
                                      const Envelope1::AssociatedData& other, std::string& report);

  // The record has no field that a rewrapped envelope carries over.
  static void CopyCarriedOverFields(Envelope1::AssociatedData& own, const Envelope1::AssociatedData& other);

  // Replaces the items by the entries in order. An absent value (ArgumentNullError) or a repeated key
  // (ArgumentError) is refused before anything changes.
  static void SetAssociatedDataItems(Envelope1::AssociatedData& own,
                                     const Common::Proto::OrderedDictionary& entries);
};

}  // namespace Vorkel::Proto::Envelope1::Records
