#pragma once

#include <optional>
#include <string>

namespace Vorkel::Proto::Discovery {

// One service of a domain: its name, the key of the configuration's lookups, and its base address.
struct ServiceItem {
  std::optional<std::string> ServiceName;
  std::optional<std::string> BaseUri;
};

}  // namespace Vorkel::Proto::Discovery
