#pragma once

#include <optional>
#include <string>

#include "proto/IdentityData.pb.h"

namespace Tavri::Proto::Records {

// A report entry per differing value, in the order application name, data key id (base64), top-level key
// flag, creation time; this record's value is shown first. Unknown fields are not compared, so an empty
// report does not mean that the records are equal.
struct IdentityData {
  static void AppendDifference(const Proto::IdentityData& own, const Proto::IdentityData& other,
                               std::string& report);
  // Empty when there is no other record.
  static std::string DifferenceWith(const Proto::IdentityData& own,
                                    const std::optional<Proto::IdentityData>& other);
  static std::string InvalidDifferenceWith(const Proto::IdentityData& own, const Proto::IdentityData& other);
};

}  // namespace Tavri::Proto::Records
