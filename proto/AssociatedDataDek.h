#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/proto/Utils.h"
#include "proto/AssociatedDataDek.pb.h"
#include "proto/AssociatedDataPayload.pb.h"

namespace Tavri::Proto::Records {

// Difference reports of a data key's associated data: this record's values are shown first. The operations
// that take an optional record give the empty text when there is none. Items are compared by key, whatever
// their order; a record that repeats a key is an ArgumentError.
struct AssociatedDataDek {
  // Main fields (application name, key-encryption key name, data key id, top-level key flag, creation time),
  // then the items.
  static std::string DifferenceWith(const Proto::AssociatedDataDek& own,
                                    const std::optional<Proto::AssociatedDataDek>& other);
  static std::string DifferenceInAdDekWith(const Proto::AssociatedDataDek& own,
                                           const std::optional<Proto::AssociatedDataDek>& other);
  static std::string DifferenceInItemsWith(const Proto::AssociatedDataDek& own,
                                           const std::optional<Proto::AssociatedDataDek>& other);
  // The main fields, against a record that is always there.
  static std::string InvalidDifferenceWith(const Proto::AssociatedDataDek& own,
                                           const Proto::AssociatedDataDek& other);
  // Data fields (application name, data key id, top-level key flag), then the items; the key-encryption key
  // name and the creation time are left out.
  static std::string DifferenceInDataWith(const Proto::AssociatedDataDek& own,
                                          const std::optional<Proto::AssociatedDataDek>& other);

  // Application name and data key id against a payload's associated data.
  static std::string DifferenceWithAdPay(const Proto::AssociatedDataDek& own,
                                         const std::optional<Proto::AssociatedDataPayload>& payload);
  // A wrong application name alone is reported first: the payload is compared only when the name matches.
  static std::string DifferenceWithAdPay(const Proto::AssociatedDataDek& own,
                                         const std::optional<Proto::AssociatedDataPayload>& payload,
                                         std::optional<std::string_view> expectedAppName);

  // Takes over what a rewrapped key keeps: the key-encryption key name, the top-level key flag and the
  // creation time (none when the other record has none).
  static void CopyCarriedOverFields(Proto::AssociatedDataDek& own, const Proto::AssociatedDataDek& other);

  // Replaces the items by the entries in order. An absent value (ArgumentNullError) or a repeated key
  // (ArgumentError) is refused before anything changes.
  static void SetAssociatedDataItems(Proto::AssociatedDataDek& own,
                                     const Vorkel::Common::Proto::OrderedDictionary& entries);

 private:
  static void AppendDifferenceInAdDek(const Proto::AssociatedDataDek& own,
                                      const Proto::AssociatedDataDek& other, std::string& report);
  static void AppendDataDifferenceInAdDek(const Proto::AssociatedDataDek& own,
                                          const Proto::AssociatedDataDek& other, std::string& report);
  static void AppendDifferenceInItems(const Proto::AssociatedDataDek& own,
                                      const Proto::AssociatedDataDek& other, std::string& report);
};

}  // namespace Tavri::Proto::Records
