/*
 * Builds readable reports of how a data key's associated data differs from another such record or
 * from a payload's, and copies or replaces parts of the record. The public report methods start
 * with an empty text and pass it to helpers that append to it, so the order of the calls is the
 * order of the entries. No state is kept between calls: an empty report means that no difference
 * was found or that there was no record to compare.
 */
#include "proto/AssociatedDataDek.h"

#include "proto/AssociatedDataItems.h"
#include "proto/ReportTexts.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::Proto::Utils;

std::string AssociatedDataDek::DifferenceWith(const Proto::AssociatedDataDek& own,
                                              const std::optional<Proto::AssociatedDataDek>& other) {
  if (!other) return {};
  std::string report;
  AppendDifferenceInAdDek(own, *other, report);
  AppendDifferenceInItems(own, *other, report);
  return report;
}

std::string AssociatedDataDek::DifferenceInAdDekWith(const Proto::AssociatedDataDek& own,
                                                     const std::optional<Proto::AssociatedDataDek>& other) {
  if (!other) return {};
  // Goes through InvalidDifferenceWith so that the optional and the required form give the same
  // text for the same records.
  return InvalidDifferenceWith(own, *other);
}

std::string AssociatedDataDek::DifferenceInItemsWith(const Proto::AssociatedDataDek& own,
                                                     const std::optional<Proto::AssociatedDataDek>& other) {
  if (!other) return {};
  std::string report;
  AppendDifferenceInItems(own, *other, report);
  return report;
}

std::string AssociatedDataDek::InvalidDifferenceWith(const Proto::AssociatedDataDek& own,
                                                     const Proto::AssociatedDataDek& other) {
  std::string report;
  AppendDifferenceInAdDek(own, other, report);
  return report;
}

std::string AssociatedDataDek::DifferenceInDataWith(const Proto::AssociatedDataDek& own,
                                                    const std::optional<Proto::AssociatedDataDek>& other) {
  if (!other) return {};
  std::string report;
  // Uses the shorter main-field helper: records that differ just in creation time give an empty
  // report here but a Created entry in DifferenceWith.
  AppendDataDifferenceInAdDek(own, *other, report);
  AppendDifferenceInItems(own, *other, report);
  return report;
}

std::string AssociatedDataDek::DifferenceWithAdPay(
    const Proto::AssociatedDataDek& own, const std::optional<Proto::AssociatedDataPayload>& payload) {
  if (!payload) return {};
  std::string report;
  // The key and data wording tells the two sources apart: 'pw' in the key and 'mail' in the
  // payload give "Application name: key 'pw', data 'mail'."
  Utils::StringDifferenceDekPay(report, ReportTexts::kAppNameLabel, own.app_name(), payload->app_name());
  Utils::StringDifferenceDekPay(report, ReportTexts::kDekIdLabel, own.dek_id(), payload->dek_id());
  return report;
}

std::string AssociatedDataDek::DifferenceWithAdPay(const Proto::AssociatedDataDek& own,
                                                   const std::optional<Proto::AssociatedDataPayload>& payload,
                                                   std::optional<std::string_view> expectedAppName) {
  // There is no early return for a missing payload here, because the name check has to run without
  // one too.
  std::string report;
  // The expected name is passed first, so expecting 'notes' for a key of 'pw' reads "Application
  // name is 'notes', not 'pw'."
  Utils::StringDifference(report, ReportTexts::kAppNameLabel, expectedAppName, own.app_name());
  if (!report.empty()) return report;
  return DifferenceWithAdPay(own, payload);
}

void AssociatedDataDek::CopyCarriedOverFields(Proto::AssociatedDataDek& own,
                                              const Proto::AssociatedDataDek& other) {
  own.set_kek_name(other.kek_name());
  own.set_top_level_key(other.top_level_key());
  // Whether the time is set is copied along with its value. Assigning without this test would
  // leave the target with a set time at the default value, the epoch, when the other record has
  // none.
  if (other.has_created()) {
    *own.mutable_created() = other.created();
  } else {
    own.clear_created();
  }
}

void AssociatedDataDek::SetAssociatedDataItems(Proto::AssociatedDataDek& own,
                                               const Vorkel::Common::Proto::OrderedDictionary& entries) {
  AssociatedDataItems::Replace(*own.mutable_associated_data_items(), entries);
}

void AssociatedDataDek::AppendDifferenceInAdDek(const Proto::AssociatedDataDek& own,
                                                const Proto::AssociatedDataDek& other, std::string& report) {
  Utils::StringDifference(report, ReportTexts::kAppNameLabel, own.app_name(), other.app_name());
  Utils::StringDifference(report, ReportTexts::kKekNameLabel, own.kek_name(), other.kek_name());
  Utils::StringDifference(report, ReportTexts::kDekIdLabel, own.dek_id(), other.dek_id());
  // The flags are turned into texts because StringDifference compares texts; 1 against 0 reads "is
  // '1', not '0'".
  Utils::StringDifference(report, ReportTexts::kTopLevelKeyLabel, ReportTexts::FlagText(own.top_level_key()),
                          ReportTexts::FlagText(other.top_level_key()));
  // created() on an unset field returns a default timestamp, equal to a set time of zero seconds.
  // Passing has_created() as well keeps the two apart: the unset one is shown as '(none)'.
  const auto ownCreated = ReportTexts::CreatedText(own.has_created(), own.created());
  const auto otherCreated = ReportTexts::CreatedText(other.has_created(), other.created());
  Utils::StringDifference(report, ReportTexts::kCreatedLabel, ownCreated, otherCreated);
}

// Keeps the same relative order as AppendDifferenceInAdDek. The two lists are separate, so a new
// main field has to be considered in both.
void AssociatedDataDek::AppendDataDifferenceInAdDek(const Proto::AssociatedDataDek& own,
                                                    const Proto::AssociatedDataDek& other,
                                                    std::string& report) {
  Utils::StringDifference(report, ReportTexts::kAppNameLabel, own.app_name(), other.app_name());
  Utils::StringDifference(report, ReportTexts::kDekIdLabel, own.dek_id(), other.dek_id());
  Utils::StringDifference(report, ReportTexts::kTopLevelKeyLabel, ReportTexts::FlagText(own.top_level_key()),
                          ReportTexts::FlagText(other.top_level_key()));
}

void AssociatedDataDek::AppendDifferenceInItems(const Proto::AssociatedDataDek& own,
                                                const Proto::AssociatedDataDek& other, std::string& report) {
  // Items a, b against b, c give entries for a, b and c in that order, as far as they differ: own
  // keys first, then those found just in the other record.
  AssociatedDataItems::AppendDifference(report, own.associated_data_items(), other.associated_data_items());
}

}  // namespace Tavri::Proto::Records
