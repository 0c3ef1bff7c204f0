#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/crypto/SharedUtils.h"

namespace Vorkel::Common::Analytics {

// One entry of a session log.
struct SessionLogItem {
  std::optional<std::string> InstanceId;
  int32_t SessionId = 0;
  std::optional<std::string> App;
  std::optional<std::string> Ip;
  Utils::DateTime Created = Utils::SharedUtils::kCreateDateLowerBound;

  // One line; an absent text adds nothing, the date shows in the current locale's date and time form.
  std::string ToLogString() const;
};

}  // namespace Vorkel::Common::Analytics
