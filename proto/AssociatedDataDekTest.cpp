/*
 * Checks the reports, field copying and item replacement for a data key's associated data. Dek
 * gives a filled base record and WithItems adds items to a copy, so a test changes just the fields
 * it is about. One table runs the same pair of records through the report methods side by side,
 * which shows what each leaves out; a second covers the comparison with a payload under an
 * expected application name.
 */
#include "proto/AssociatedDataDek.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "proto/AssociatedDataPayload.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::ProtoBase;

// The main fields are all set to something other than unset, so that clearing or overwriting one
// of them can be seen.
AssociatedDataDek Dek() {
  AssociatedDataDek dek;
  dek.set_kek_name("kek");
  dek.set_app_name("pw");
  dek.set_dek_id("d1");
  dek.set_top_level_key(1);
  // Zero seconds still marks the creation time as set. It prints as 1970-01-01T00:00:00Z and must
  // differ from a record without a time.
  dek.mutable_created()->set_seconds(0);
  return dek;
}

// Takes the record by value, so the caller's record stays as it was. Repeated keys are added as
// given.
AssociatedDataDek WithItems(AssociatedDataDek dek, std::vector<std::pair<std::string, std::string>> items) {
  for (auto& [key, value] : items) {
    auto* item = dek.add_associated_data_items();
    item->set_key(key);
    item->set_value(value);
  }
  return dek;
}

// One pair of records with the text expected from each kind of report; the name beside a field is
// the method that must return it.
struct ReportCase {
  std::string name;
  AssociatedDataDek own;
  std::optional<AssociatedDataDek> other;
  std::string full;   // DifferenceWith
  std::string main;   // DifferenceInAdDekWith
  std::string data;   // DifferenceInDataWith
  std::string items;  // DifferenceInItemsWith
};

TEST(AssociatedDataDekTest, DifferenceReports) {
  // Differs from the base record just in having no creation time, which separates the full report
  // from the data report.
  auto noCreated = Dek();
  noCreated.clear_created();
  auto otherNames = Dek();
  otherNames.set_app_name("mail");
  otherNames.set_kek_name("kek2");
  // Starts from otherNames, so with the changes below it differs from the base record in all five
  // main fields. The 60 seconds print as 00:01:00.
  auto allMain = otherNames;
  allMain.set_dek_id("d2");
  allMain.set_top_level_key(0);
  allMain.mutable_created()->set_seconds(60);

  const std::vector<ReportCase> cases = {
      {"no other record", Dek(), std::nullopt, "", "", "", ""},
      {"two new records", AssociatedDataDek(), AssociatedDataDek(), "", "", "", ""},
      {"creation time is not a data field", Dek(), noCreated,
       "Created is '\"1970-01-01T00:00:00Z\"', not '(none)'.",
       "Created is '\"1970-01-01T00:00:00Z\"', not '(none)'.", "", ""},
      {"application and key-encryption key names", Dek(), otherNames,
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.",
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.",
       "Application name is 'pw', not 'mail'.", ""},
      {"every main field, in report order", Dek(), allMain,
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.; Data key id is "
       "'d1', not 'd2'.; Top-level key flag is '1', not '0'.; Created is '\"1970-01-01T00:00:00Z\"', not "
       "'\"1970-01-01T00:01:00Z\"'.",
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.; Data key id is "
       "'d1', not 'd2'.; Top-level key flag is '1', not '0'.; Created is '\"1970-01-01T00:00:00Z\"', not "
       "'\"1970-01-01T00:01:00Z\"'.",
       "Application name is 'pw', not 'mail'.; Data key id is 'd1', not 'd2'.; Top-level key flag is '1', "
       "not "
       "'0'.",
       ""},
      {"items a, b against b, c", WithItems(Dek(), {{"a", "1"}, {"b", "1"}}),
       WithItems(Dek(), {{"b", "2"}, {"c", "1"}}),
       "a is '1', not '(missing)'.; b is '1', not '2'.; c is '(missing)', not '1'.", "",
       "a is '1', not '(missing)'.; b is '1', not '2'.; c is '(missing)', not '1'.",
       "a is '1', not '(missing)'.; b is '1', not '2'.; c is '(missing)', not '1'."},
      {"items in another order", WithItems(Dek(), {{"a", "1"}, {"b", "2"}}),
       WithItems(Dek(), {{"b", "2"}, {"a", "1"}}), "", "", "", ""},
      {"main fields before items", WithItems(Dek(), {{"a", "1"}}), WithItems(otherNames, {{"a", "2"}}),
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.; a is '1', not "
       "'2'.",
       "Application name is 'pw', not 'mail'.; Key-encryption key name is 'kek', not 'kek2'.",
       "Application name is 'pw', not 'mail'.; a is '1', not '2'.", "a is '1', not '2'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records::AssociatedDataDek::DifferenceWith(c.own, c.other), c.full);
    EXPECT_EQ(Records::AssociatedDataDek::DifferenceInAdDekWith(c.own, c.other), c.main);
    EXPECT_EQ(Records::AssociatedDataDek::DifferenceInDataWith(c.own, c.other), c.data);
    EXPECT_EQ(Records::AssociatedDataDek::DifferenceInItemsWith(c.own, c.other), c.items);
    // InvalidDifferenceWith takes a record, not an optional, so the case without one is skipped.
    // Its text must equal that of DifferenceInAdDekWith.
    if (c.other) {
      EXPECT_EQ(Records::AssociatedDataDek::InvalidDifferenceWith(c.own, *c.other), c.main);
    }
  }
}

TEST(AssociatedDataDekTest, RepeatedKeyOnEitherSideIsInvalidArgument) {
  const auto repeated = WithItems(Dek(), {{"k", "1"}, {"k", "2"}});
  const auto plain = WithItems(Dek(), {{"k", "1"}});
  // Either side may hold the repeat. The main-field reports are not tried here, because they do
  // not read the items.
  for (const auto& [own, other] : {std::pair{repeated, plain}, std::pair{plain, repeated}}) {
    EXPECT_THROW(Records::AssociatedDataDek::DifferenceWith(own, other), Vorkel::Common::ArgumentError);
    EXPECT_THROW(Records::AssociatedDataDek::DifferenceInDataWith(own, other), Vorkel::Common::ArgumentError);
    EXPECT_THROW(Records::AssociatedDataDek::DifferenceInItemsWith(own, other),
                 Vorkel::Common::ArgumentError);
  }
}

// A payload and an expected application name, both optional, with the report of the three-argument
// DifferenceWithAdPay for the base record.
struct PayloadCase {
  std::string name;
  std::optional<AssociatedDataPayload> payload;
  std::optional<std::string_view> expectedAppName;
  std::string report;
};

TEST(AssociatedDataDekTest, DifferenceWithPayload) {
  // A key with an empty application name, needed for the case where the expected name is absent.
  auto unnamed = Dek();
  unnamed.set_app_name("");
  const auto other = Records::AssociatedDataPayload::Create("mail", "d2");
  const auto matching = Records::AssociatedDataPayload::Create("pw", "d1");

  // These three calls use the two-argument form, which has no expected name: no payload and a
  // matching payload both give an empty report.
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), std::nullopt), "");
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), matching), "");
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), other),
            "Application name: key 'pw', data 'mail'.; Data key id: key 'd1', data 'd2'.");

  const std::vector<PayloadCase> cases = {
      {"wrong application name hides the payload entries", other, "notes",
       "Application name is 'notes', not 'pw'."},
      {"matching name compares the payload", other, "pw",
       "Application name: key 'pw', data 'mail'.; Data key id: key 'd1', data 'd2'."},
      {"matching name and no payload", std::nullopt, "pw", ""},
  };
  // The payload 'mail', 'd2' differs from the key in both fields, so the first case would show two
  // more entries if the name mismatch did not end the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), c.payload, c.expectedAppName), c.report);
  }

  // An absent name equals an empty one but is shown differently.
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(unnamed, other, std::nullopt),
            "Application name: key '', data 'mail'.; Data key id: key 'd1', data 'd2'.");
  // With a named key, an absent expected name is a mismatch like any other and ends the comparison
  // before the payload. It is shown as '(none)', while the empty name below is shown as ''.
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), other, std::nullopt),
            "Application name is '(none)', not 'pw'.");
  EXPECT_EQ(Records::AssociatedDataDek::DifferenceWithAdPay(Dek(), other, ""),
            "Application name is '', not 'pw'.");
}

TEST(AssociatedDataDekTest, CopyCarriedOverFields) {
  auto target = WithItems(Dek(), {{"k", "1"}});
  // The top-level key flag and the creation time are left unset, so copying has to reset the
  // target's flag from 1 to 0 and remove its time. The two 'ignored' texts must not arrive in the
  // target.
  AssociatedDataDek source;
  source.set_kek_name("stored");
  source.set_app_name("ignored");
  source.set_dek_id("ignored");
  Records::AssociatedDataDek::CopyCarriedOverFields(target, source);

  // Application name, data key id and items stay those of the target; just the three carried-over
  // fields change.
  auto expected = WithItems(Dek(), {{"k", "1"}});
  expected.set_kek_name("stored");
  expected.set_top_level_key(0);
  expected.clear_created();
  EXPECT_TRUE(ProtoBase::Equals(target, expected)) << target.ShortDebugString();

  // The target has no creation time after the first copy, so this second one covers adding a time
  // where there was none.
  source.mutable_created()->set_seconds(5);
  Records::AssociatedDataDek::CopyCarriedOverFields(target, source);
  EXPECT_EQ(target.created().seconds(), 5);
}

TEST(AssociatedDataDekTest, SetAssociatedDataItems) {
  auto dek = WithItems(Dek(), {{"old", "x"}});
  // The old item must disappear while the main fields stay, which the comparison with a newly
  // built record checks in one step.
  Records::AssociatedDataDek::SetAssociatedDataItems(dek, {{"a", "1"}, {"b", "2"}});
  EXPECT_TRUE(ProtoBase::Equals(dek, WithItems(Dek(), {{"a", "1"}, {"b", "2"}})));

  const auto before = dek;
  // The valid entry c precedes the absent value of d, so the comparison below would find c if
  // entries were written before the whole list was checked.
  EXPECT_THROW(Records::AssociatedDataDek::SetAssociatedDataItems(dek, {{"c", "3"}, {"d", std::nullopt}}),
               Vorkel::Common::ArgumentNullError);
  EXPECT_TRUE(ProtoBase::Equals(dek, before));
}

}  // namespace
}  // namespace Tavri::Proto
