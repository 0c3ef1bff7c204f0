#pragma once

#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Vorkel::Common::Utils {

// A calendar date and time of day that carries no time zone. Microsecond resolution keeps every year from 1
// to 9999 in range, which nanoseconds would not.
using DateTime = std::chrono::local_time<std::chrono::microseconds>;

struct SharedUtils {
  // The earliest date-time that GetCreateDateString shows; it and anything before it count as "no date".
  static constexpr DateTime kCreateDateLowerBound{std::chrono::local_days{std::chrono::year{1} / 1 / 1}};

  static constexpr std::string_view kTodayFormat = "%H:%M";
  static constexpr std::string_view kThisWeekFormat = "%a %H:%M";
  static constexpr std::string_view kOlderFormat = "%x";

  // The current UTC date and time, without a time zone attached.
  static DateTime GetUtcNowUnkinded();
  // The current date and time on the local clock.
  static DateTime GetLocalNow();

  // Rounded down to the whole minute. The overloads with an instant let callers and tests fix "now".
  static DateTime GetDateTimeNowTruncatedToMinutes();
  static DateTime GetDateTimeNowTruncatedToMinutes(std::chrono::system_clock::time_point utcNow);
  static google::protobuf::Timestamp GetTimestampNowTruncatedToMinutes();
  static google::protobuf::Timestamp GetTimestampNowTruncatedToMinutes(
      std::chrono::system_clock::time_point utcNow);

  // Succeeds only for a text with exactly one '@'; on failure both outputs are set to none.
  static bool ParseFullUserName(std::optional<std::string_view> fullUserName,
                                std::optional<std::string>& userName, std::optional<std::string>& domain);

  // Today's (and future) values show their time, values of the current Sunday-to-Saturday week their weekday
  // and time, older values their date, all in the global C++ locale. The value is compared as given, whatever
  // zone it was taken in; the vault passes local time.
  static std::string GetCreateDateString(std::optional<DateTime> value);
  static std::string GetCreateDateString(std::optional<DateTime> value, DateTime localNow);
  // The Sunday on or before the day: weeks run from Sunday to Saturday.
  static std::chrono::local_days GetStartOfWeek(std::chrono::local_days day);
  // The value in a std::put_time pattern, in the global C++ locale.
  static std::string FormatDateTime(DateTime value, std::string_view pattern);

  // Exactly four dot-separated decimal numbers of 0 to 255 in ASCII digits. A number with a leading zero
  // ("01") is refused because other parsers read it as octal.
  static bool IsIpAddressV4(std::string_view text);

  // The folder's path trimmed, with '\' as '/', lower-cased and without one trailing '/', made relative to
  // the base folder when it is that folder or lies below it: the result is then empty or begins with '/'.
  static std::string GetInvariantFolderPath(std::string_view folderPath, std::string_view basePath);
};

}  // namespace Vorkel::Common::Utils
