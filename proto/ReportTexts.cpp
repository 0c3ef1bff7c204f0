#include "proto/ReportTexts.h"

#include <google/protobuf/util/time_util.h>

namespace Tavri::Proto::ReportTexts {
namespace {

constexpr int64_t kMinSeconds = google::protobuf::util::TimeUtil::kTimestampMinSeconds;
constexpr int64_t kMaxSeconds = google::protobuf::util::TimeUtil::kTimestampMaxSeconds;

}  // namespace

std::string FlagText(int32_t value) { return std::to_string(value); }

std::optional<std::string> CreatedText(bool present, const google::protobuf::Timestamp& created) {
  if (!present) return std::nullopt;
  // A time outside the RFC 3339 range has no date text; show its raw parts so that two different invalid
  // times still differ in the report.
  if (created.seconds() < kMinSeconds || created.seconds() > kMaxSeconds || created.nanos() < 0 ||
      created.nanos() > 999'999'999) {
    return "invalid time (" + std::to_string(created.seconds()) + " s, " + std::to_string(created.nanos()) +
           " ns)";
  }
  return "\"" + google::protobuf::util::TimeUtil::ToString(created) + "\"";
}

}  // namespace Tavri::Proto::ReportTexts
