/*
 * Builds the payload's associated data record from two required texts and describes how two such
 * records differ. The texts are checked for presence before a record is made, and the report
 * compares the two fields one after the other.
 */
#include "proto/AssociatedDataPayload.h"

#include "common/proto/Errors.h"
#include "common/proto/Utils.h"
#include "proto/ReportTexts.h"

namespace Tavri::Proto::Records {

Proto::AssociatedDataPayload AssociatedDataPayload::Create(std::optional<std::string_view> appName,
                                                           std::optional<std::string_view> dekId) {
  // The name is checked first, so a call with both texts absent reports the name. An empty text is
  // present and is accepted.
  if (!appName)
    throw Vorkel::Common::ArgumentNullError("The payload's associated data needs an application name.");
  if (!dekId) throw Vorkel::Common::ArgumentNullError("The payload's associated data needs a data key id.");
  Proto::AssociatedDataPayload payload;
  payload.set_app_name(std::string(*appName));
  payload.set_dek_id(std::string(*dekId));
  return payload;
}

std::string AssociatedDataPayload::DifferenceWith(const Proto::AssociatedDataPayload& own,
                                                  const Proto::AssociatedDataPayload& other) {
  using Vorkel::Common::Proto::Utils;
  // The order of the two calls is the order of the entries in the report. Equal records leave the
  // report empty.
  std::string report;
  Utils::StringDifference(report, ReportTexts::kAppNameLabel, own.app_name(), other.app_name());
  Utils::StringDifference(report, ReportTexts::kDekIdLabel, own.dek_id(), other.dek_id());
  return report;
}

}  // namespace Tavri::Proto::Records
