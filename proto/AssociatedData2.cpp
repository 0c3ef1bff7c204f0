/*
 * Reports how two associated data records differ in key name and items, and updates a record's
 * name or items. The report methods start with an empty text and let the Append helpers add to it,
 * so the call order is the order of the entries. Item comparison and replacement are left to
 * AssociatedDataItems.
 */
#include "proto/AssociatedData2.h"

#include "proto/AssociatedDataItems.h"
#include "proto/ReportTexts.h"

namespace Tavri::Proto::Records {

std::string AssociatedData2::DifferenceWith(const Proto::AssociatedData2& own,
                                            const std::optional<Proto::AssociatedData2>& other) {
  // No other record gives the same empty text as no difference, so a caller that must tell them
  // apart checks the optional itself.
  if (!other) return {};
  std::string report;
  AppendDifferenceInKekName(own, *other, report);
  AppendDifferenceInItems(own, *other, report);
  return report;
}

std::string AssociatedData2::DifferenceInItemsWith(const Proto::AssociatedData2& own,
                                                   const std::optional<Proto::AssociatedData2>& other) {
  if (!other) return {};
  std::string report;
  AppendDifferenceInItems(own, *other, report);
  return report;
}

void AssociatedData2::AppendDifferenceInKekName(const Proto::AssociatedData2& own,
                                                const Proto::AssociatedData2& other, std::string& report) {
  Vorkel::Common::Proto::Utils::StringDifference(report, ReportTexts::kKekNameLabel, own.kek_name(),
                                                 other.kek_name());
}

void AssociatedData2::AppendDifferenceInItems(const Proto::AssociatedData2& own,
                                              const Proto::AssociatedData2& other, std::string& report) {
  // Own keys come first in item order, then the keys found just in the other record: b, a against
  // c, a, d is reported as b, a, c, d.
  AssociatedDataItems::AppendDifference(report, own.associated_data_items(), other.associated_data_items());
}

void AssociatedData2::CopyCarriedOverFields(Proto::AssociatedData2& own,
                                            const Proto::AssociatedData2& other) {
  own.set_kek_name(other.kek_name());
}

void AssociatedData2::SetAssociatedDataItems(Proto::AssociatedData2& own,
                                             const Vorkel::Common::Proto::OrderedDictionary& entries) {
  AssociatedDataItems::Replace(*own.mutable_associated_data_items(), entries);
}

}  // namespace Tavri::Proto::Records
