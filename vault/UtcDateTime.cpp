/*
 * Turns a protobuf timestamp into UTC with microsecond precision, and UTC into wall-clock time in
 * the system's time zone.
 */
#include "vault/UtcDateTime.h"

#include <algorithm>
#include <ctime>

namespace Tavri::App::PasswordManager::Client {

UtcDateTime ToUtcDateTime(const google::protobuf::Timestamp& timestamp) {
  using namespace std::chrono;
  constexpr int64_t kFirstSecond = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr int64_t kLastSecond = 253402300799;   // 9999-12-31T23:59:59Z
  const int64_t clampedSeconds = std::clamp<int64_t>(timestamp.seconds(), kFirstSecond, kLastSecond);
  // The cast below truncates, so 1,999 ns becomes 1 µs.
  const int32_t nanos = std::clamp<int32_t>(timestamp.nanos(), 0, 999'999'999);
  return UtcDateTime{seconds{clampedSeconds}} + duration_cast<microseconds>(nanoseconds{nanos});
}

std::optional<Vorkel::Common::Utils::DateTime> ToLocalDateTime(UtcDateTime utc) {
  using namespace std::chrono;
  // floor rounds towards the past, so the fraction added back at the end is not negative before
  // 1970 either: -0.25 s gives second -1 and a fraction of 0.75 s.
  const auto wholeSeconds = floor<seconds>(utc);
  const std::time_t time = wholeSeconds.time_since_epoch().count();
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  const auto day = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                   std::chrono::day{static_cast<unsigned>(local.tm_mday)};
  return Vorkel::Common::Utils::DateTime{local_days{day}} + hours{local.tm_hour} + minutes{local.tm_min} +
         seconds{local.tm_sec} + (utc - wholeSeconds);
}

}  // namespace Tavri::App::PasswordManager::Client
