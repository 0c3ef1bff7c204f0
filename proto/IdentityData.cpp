/*
 * Describes how two identity records differ, one report entry per differing value. Both public
 * forms end up in AppendDifference, which turns each value into text and hands the pair to the
 * shared string comparison. One form accepts a missing other record and the other requires one.
 */
#include "proto/IdentityData.h"

#include "common/proto/Base64.h"
#include "common/proto/Utils.h"
#include "proto/ReportTexts.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::Proto::Utils;

void IdentityData::AppendDifference(const Proto::IdentityData& own, const Proto::IdentityData& other,
                                    std::string& report) {
  using Vorkel::Common::AsBytes;
  using Vorkel::Common::Base64::Encode;
  Utils::StringDifference(report, ReportTexts::kAppNameLabel, own.app_name(), other.app_name());
  // The id is raw bytes that need not be printable, so it is compared and shown as base64: the
  // single byte 01 reads AQ==.
  Utils::StringDifference(report, ReportTexts::kDekIdLabel, Encode(AsBytes(own.dek_id())),
                          Encode(AsBytes(other.dek_id())));
  Utils::StringDifference(report, ReportTexts::kTopLevelKeyLabel, ReportTexts::FlagText(own.top_level_key()),
                          ReportTexts::FlagText(other.top_level_key()));
  // Presence is passed along with the time, so an unset creation time can be told from one set to
  // zero seconds.
  const auto ownCreated = ReportTexts::CreatedText(own.has_created(), own.created());
  const auto otherCreated = ReportTexts::CreatedText(other.has_created(), other.created());
  Utils::StringDifference(report, ReportTexts::kCreatedLabel, ownCreated, otherCreated);
}

std::string IdentityData::DifferenceWith(const Proto::IdentityData& own,
                                         const std::optional<Proto::IdentityData>& other) {
  // With nothing to compare against, the result is the same empty text as for equal records; a
  // caller that must tell them apart has to check for the record itself.
  if (!other) return {};
  return InvalidDifferenceWith(own, *other);
}

std::string IdentityData::InvalidDifferenceWith(const Proto::IdentityData& own,
                                                const Proto::IdentityData& other) {
  std::string report;
  AppendDifference(own, other, report);
  return report;
}

}  // namespace Tavri::Proto::Records
