/*
 * Handles date-times without a zone, user names, IPv4 texts and folder paths. Clock readings
 * become microsecond date-times that can be cut to the minute, and creation dates are compared
 * with today by calendar day before being formatted through std::tm. No state is kept here, but
 * formatted text depends on the global C++ locale and local time on the process's time zone.
 */
#include "common/crypto/SharedUtils.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "common/crypto/StringExtensions.h"
#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Utils {
namespace {

using namespace std::chrono;

constexpr char kFolderSeparator = '/';
constexpr char kForeignSeparator = '\\';

// std::tm counts years from 1900 and months and days of the year from zero: 5 March 2024 gives
// tm_year 124, tm_mon 2 and tm_yday 64. The weekday is filled in as well because std::put_time
// does not derive it, and "%a" reads it.
std::tm ToTm(DateTime value) {
  // floor rounds towards the past even before 1970, so the time of day left over is never
  // negative.
  const auto day = floor<days>(value);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(value - day)};
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  tm.tm_hour = static_cast<int>(time.hours().count());
  tm.tm_min = static_cast<int>(time.minutes().count());
  tm.tm_sec = static_cast<int>(time.seconds().count());
  tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  tm.tm_yday = static_cast<int>((day - local_days{date.year() / 1 / 1}).count());
  return tm;
}

std::string NormaliseFolderPath(std::string_view path) {
  std::string replaced(path);
  std::replace(replaced.begin(), replaced.end(), kForeignSeparator, kFolderSeparator);
  std::string normalised = *Extensions::StringExtensions::TrimToLower(replaced);
  // Only one separator is removed: "/" becomes empty and "a//" becomes "a/".
  if (!normalised.empty() && normalised.back() == kFolderSeparator) normalised.pop_back();
  return normalised;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOctet(std::string_view part) {
  // Three digits at most keep the value below 1000, so the sum cannot overflow.
  if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsAsciiDigit)) return false;
  if (part.size() > 1 && part.front() == '0') return false;
  int value = 0;
  for (char c : part) value = value * 10 + (c - '0');
  return value <= 255;
}

}  // namespace

DateTime SharedUtils::GetUtcNowUnkinded() {
  return DateTime{duration_cast<microseconds>(system_clock::now().time_since_epoch())};
}

DateTime SharedUtils::GetLocalNow() {
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const local_days day{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  // localtime_r works in whole seconds, so the fraction is taken from the same clock reading and
  // added back; a second reading might already belong to the next second.
  const auto fraction = duration_cast<microseconds>(now - floor<std::chrono::seconds>(now));
  return DateTime{day} + hours{local.tm_hour} + minutes{local.tm_min} + std::chrono::seconds{local.tm_sec} +
         fraction;
}

DateTime SharedUtils::GetDateTimeNowTruncatedToMinutes() { return floor<minutes>(GetUtcNowUnkinded()); }

DateTime SharedUtils::GetDateTimeNowTruncatedToMinutes(system_clock::time_point utcNow) {
  // The clock may tick finer than DateTime can hold, so the instant is first brought down to
  // microseconds.
  return floor<minutes>(DateTime{floor<microseconds>(utcNow.time_since_epoch())});
}

google::protobuf::Timestamp SharedUtils::GetTimestampNowTruncatedToMinutes() {
  return GetTimestampNowTruncatedToMinutes(system_clock::now());
}

google::protobuf::Timestamp SharedUtils::GetTimestampNowTruncatedToMinutes(system_clock::time_point utcNow) {
  const DateTime truncated = GetDateTimeNowTruncatedToMinutes(utcNow);
  // DateTime counts from the same 1970 epoch as system_clock, so its count can be reused directly,
  // but only because the value is in UTC.
  return Proto::ProtoBase::GetTimestamp(system_clock::time_point{truncated.time_since_epoch()});
}

bool SharedUtils::ParseFullUserName(std::optional<std::string_view> fullUserName,
                                    std::optional<std::string>& userName,
                                    std::optional<std::string>& domain) {
  userName.reset();
  domain.reset();
  // Either side of the '@' may be empty: "user@" succeeds with an empty domain.
  if (!fullUserName || std::count(fullUserName->begin(), fullUserName->end(), '@') != 1) return false;
  const size_t at = fullUserName->find('@');
  userName = std::string(fullUserName->substr(0, at));
  domain = std::string(fullUserName->substr(at + 1));
  return true;
}

std::string SharedUtils::GetCreateDateString(std::optional<DateTime> value) {
  return GetCreateDateString(value, GetLocalNow());
}

std::string SharedUtils::GetCreateDateString(std::optional<DateTime> value, DateTime localNow) {
  if (!value || *value <= kCreateDateLowerBound) return {};
  // Calendar days are compared, not elapsed time, so a value from 23:50 yesterday is not today's
  // even at 00:10.
  const local_days valueDay = floor<days>(*value);
  const local_days today = floor<days>(localNow);
  if (valueDay >= today) return FormatDateTime(*value, kTodayFormat);
  // On Wednesday 6 March 2024 the week began on Sunday 3 March, so Saturday 2 March already shows
  // its date.
  if (GetStartOfWeek(valueDay) == GetStartOfWeek(today)) return FormatDateTime(*value, kThisWeekFormat);
  return FormatDateTime(*value, kOlderFormat);
}

// c_encoding runs from 0 for Sunday to 6 for Saturday, so a Sunday stays as it is.
local_days SharedUtils::GetStartOfWeek(local_days day) { return day - days{weekday{day}.c_encoding()}; }

std::string SharedUtils::FormatDateTime(DateTime value, std::string_view pattern) {
  const std::tm tm = ToTm(value);
  std::ostringstream out;
  out.imbue(std::locale());
  // A string_view need not end in a null character, so the pattern is copied into a string that
  // lives until the output is done.
  out << std::put_time(&tm, std::string(pattern).c_str());
  return out.str();
}

bool SharedUtils::IsIpAddressV4(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  // Each pass checks one part. An empty part is refused, so "1..2.3" and "1.2.3.4." fail, and a
  // fifth part ends the loop at once.
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (!IsOctet(part) || ++parts > 4) return false;
    if (dot == std::string_view::npos) return parts == 4;
    start = dot + 1;
  }
}

std::string SharedUtils::GetInvariantFolderPath(std::string_view folderPath, std::string_view basePath) {
  const std::string folder = NormaliseFolderPath(folderPath);
  const std::string base = NormaliseFolderPath(basePath);
  if (base.empty() || !folder.starts_with(base)) return folder;
  // A base that only prefixes the text of a sibling's name ("data" before "data2") is no ancestor of it.
  const bool atBoundary = folder.size() == base.size() || folder[base.size()] == kFolderSeparator;
  if (!atBoundary) return folder;
  // "C:\Data\Sub\" under "c:/data" gives "/sub", and the base folder itself gives an empty text.
  return folder.substr(base.size());
}

}  // namespace Vorkel::Common::Utils
