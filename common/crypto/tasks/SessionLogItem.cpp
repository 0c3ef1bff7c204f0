/*
 * Formats a session log entry as one line, splitting the time stamp into calendar fields for
 * put_time.
 */
#include "common/crypto/tasks/SessionLogItem.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace Vorkel::Common::Analytics {

std::string SessionLogItem::ToLogString() const {
  using namespace std::chrono;
  // floor rounds towards the past, even before 1970, so the time of day left over is not negative.
  const auto day = floor<days>(Created);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(Created - day));
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  parts.tm_year = static_cast<int>(date.year()) - 1900;
  parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  parts.tm_hour = static_cast<int>(time.hours().count());
  parts.tm_min = static_cast<int>(time.minutes().count());
  parts.tm_sec = static_cast<int>(time.seconds().count());
  std::ostringstream created;
  created.imbue(std::locale());
  created << std::put_time(&parts, "%x %X");
  return "[session] app=" + App.value_or("") + " ip=" + Ip.value_or("") +
         " instance=" + InstanceId.value_or("") + " session=" + std::to_string(SessionId) +
         " created=" + created.str() + " end";
}

}  // namespace Vorkel::Common::Analytics
