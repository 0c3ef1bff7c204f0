/*
 * Checks the text of the identity difference report and what it leaves out. The table varies one
 * base record, a field or two at a time, and compares the whole report, so wording, order and
 * separators are all pinned. A last test shows that an empty report can go with unequal records.
 */
#include "proto/IdentityData.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::ProtoBase;

IdentityData Identity(std::string dekId, int32_t topLevelKey, std::optional<int64_t> createdSeconds) {
  IdentityData identity;
  identity.set_app_name("pw");
  identity.set_dek_id(std::move(dekId));
  identity.set_top_level_key(topLevelKey);
  // Calling mutable_created makes the field present, so it must be skipped for an absent time;
  // otherwise the record would carry a creation time of zero.
  if (createdSeconds) identity.mutable_created()->set_seconds(*createdSeconds);
  return identity;
}

struct ReportCase {
  std::string name;
  IdentityData own;
  std::optional<IdentityData> other;
  std::string report;
};

TEST(IdentityDataTest, DifferenceReports) {
  // 1700000000 seconds is 2023-11-14T22:13:20Z, the time that the expected texts show.
  const auto base = Identity("\x01", 0, 1700000000);
  auto otherApp = base;
  otherApp.set_app_name("mail");
  auto withNanos = base;
  // 500000000 ns is half a second, printed as the fraction .500.
  withNanos.mutable_created()->set_nanos(500000000);
  auto outOfRange = base;
  // A protobuf timestamp starts at year 1, about -62.1 billion seconds, so this value has no
  // calendar form and the report falls back to the raw numbers.
  outOfRange.mutable_created()->set_seconds(-70000000000);

  const std::vector<ReportCase> cases = {
      {"no other record", base, std::nullopt, ""},
      {"clone", base, base, ""},
      {"application name", base, otherApp, "Application name is 'pw', not 'mail'."},
      {"data key id and flag, in field order", base, Identity("\xFF\xFE", 1, 1700000000),
       "Data key id is 'AQ==', not '//4='.; Top-level key flag is '0', not '1'."},
      {"creation time absent on the other side", base, Identity("\x01", 0, std::nullopt),
       "Created is '\"2023-11-14T22:13:20Z\"', not '(none)'."},
      {"fractional seconds", base, withNanos,
       "Created is '\"2023-11-14T22:13:20Z\"', not '\"2023-11-14T22:13:20.500Z\"'."},
      {"time outside the calendar range", base, outOfRange,
       "Created is '\"2023-11-14T22:13:20Z\"', not 'invalid time (-70000000000 s, 0 ns)'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records::IdentityData::DifferenceWith(c.own, c.other), c.report);
    // InvalidDifferenceWith takes a record, not an optional, so the case without one is skipped.
    // Where both apply, they must give the same text.
    if (c.other) {
      EXPECT_EQ(Records::IdentityData::InvalidDifferenceWith(c.own, *c.other), c.report);
    }
  }
}

TEST(IdentityDataTest, UnknownFieldsAreNotReportedButMakeRecordsUnequal) {
  const auto identity = Identity("\x01", 1, std::nullopt);
  auto withUnknown = identity;
  // Adds field 15, which the record type does not know. The report compares named fields and stays
  // empty, while Equals sees the extra bytes.
  ProtoBase::MergeFrom(withUnknown, Vorkel::Common::Testing::Hex("7A 01 07"));
  EXPECT_EQ(Records::IdentityData::DifferenceWith(identity, withUnknown), "");
  EXPECT_FALSE(ProtoBase::Equals(identity, withUnknown));
}

}  // namespace
}  // namespace Tavri::Proto
