#pragma once

#include <google/protobuf/timestamp.pb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavri::Proto::ReportTexts {

// One label per field, the same in every difference report of the identity and associated data records.
inline constexpr std::string_view kAppNameLabel = "Application name";
inline constexpr std::string_view kDekIdLabel = "Data key id";
inline constexpr std::string_view kTopLevelKeyLabel = "Top-level key flag";
inline constexpr std::string_view kCreatedLabel = "Created";
inline constexpr std::string_view kKekNameLabel = "Key-encryption key name";

std::string FlagText(int32_t value);

// The quoted RFC 3339 UTC text of a creation time; none when the record has no time.
std::optional<std::string> CreatedText(bool present, const google::protobuf::Timestamp& created);

}  // namespace Tavri::Proto::ReportTexts
