#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "proto/AssociatedDataPayload.pb.h"

namespace Tavri::Proto::Records {

struct AssociatedDataPayload {
  // An absent text is an ArgumentNullError.
  static Proto::AssociatedDataPayload Create(std::optional<std::string_view> appName,
                                             std::optional<std::string_view> dekId);

  // Entries for the application name and then the data key id, this record's value first.
  static std::string DifferenceWith(const Proto::AssociatedDataPayload& own,
                                    const Proto::AssociatedDataPayload& other);
};

}  // namespace Tavri::Proto::Records
