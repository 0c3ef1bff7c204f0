#pragma once

#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <optional>

#include "common/crypto/SharedUtils.h"

namespace Tavri::App::PasswordManager::Client {

using UtcDateTime = std::chrono::sys_time<std::chrono::microseconds>;

// What a record without a creation time counts as, in display and in the date sorts: earlier than any time.
inline constexpr UtcDateTime kDefaultCreateDate{std::chrono::sys_days{std::chrono::year{1} / 1 / 1}};

// Times outside the years 1 to 9999 (which only a damaged or hostile record holds) are clamped into them.
UtcDateTime ToUtcDateTime(const google::protobuf::Timestamp& timestamp);

// The same instant on the local clock; none when the system cannot convert it.
std::optional<Vorkel::Common::Utils::DateTime> ToLocalDateTime(UtcDateTime utc);

}  // namespace Tavri::App::PasswordManager::Client
