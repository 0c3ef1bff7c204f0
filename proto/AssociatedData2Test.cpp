/*
 * Checks the difference reports, item replacement and field copying of the associated data record.
 * Records are built by Ad, reports are compared as exact texts, and changed records are compared
 * whole, so an unwanted change to another field fails as well.
 */
#include "proto/AssociatedData2.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::ProtoBase;

// Adds the items one by one without looking for repeated keys, which lets the tests build records
// that SetAssociatedDataItems would refuse.
AssociatedData2 Ad(std::string kekName, std::vector<std::pair<std::string, std::string>> items) {
  AssociatedData2 ad;
  ad.set_kek_name(std::move(kekName));
  for (auto& [key, value] : items) {
    auto* item = ad.add_associated_data_items();
    item->set_key(key);
    item->set_value(value);
  }
  return ad;
}

// One pair of records with the full report and the report on items alone; the two texts differ
// when the key name entry is present.
struct ReportCase {
  std::string name;
  AssociatedData2 own;
  std::optional<AssociatedData2> other;
  std::string difference;
  std::string itemDifference;
};

// Entries are joined by "; " after their closing full stop. A key on one side alone shows
// '(missing)' for the other, so an empty value, as for d, still differs from a missing key.
TEST(AssociatedData2Test, DifferenceReports) {
  const auto item = Ad("kek", {{"name", "Bank"}, {"user", "ann"}});
  const std::vector<ReportCase> cases = {
      {"no other record", item, std::nullopt, "", ""},
      {"same items in another order", item, Ad("kek", {{"user", "ann"}, {"name", "Bank"}}), "", ""},
      {"key-encryption key name only", item, Ad("other", {{"name", "Bank"}, {"user", "ann"}}),
       "Key-encryption key name is 'kek', not 'other'.", ""},
      {"letter case counts", item, Ad("kek", {{"name", "bank"}, {"user", "ann"}}),
       "name is 'Bank', not 'bank'.", "name is 'Bank', not 'bank'."},
      {"own keys in item order, then the other's", Ad("kek", {{"b", "1"}, {"a", "1"}}),
       Ad("kek", {{"c", "1"}, {"a", "2"}, {"d", ""}}),
       "b is '1', not '(missing)'.; a is '1', not '2'.; c is '(missing)', not '1'.; d is '(missing)', not "
       "''.",
       "b is '1', not '(missing)'.; a is '1', not '2'.; c is '(missing)', not '1'.; d is '(missing)', not "
       "''."},
      {"a value equal to the missing marker matches a missing key", Ad("", {{"k", "(missing)"}}), Ad("", {}),
       "", ""},
      {"name entry comes first", Ad("x", {{"k", "1"}}), Ad("y", {{"k", "2"}}),
       "Key-encryption key name is 'x', not 'y'.; k is '1', not '2'.", "k is '1', not '2'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records::AssociatedData2::DifferenceWith(c.own, c.other), c.difference);
    EXPECT_EQ(Records::AssociatedData2::DifferenceInItemsWith(c.own, c.other), c.itemDifference);
  }
}

TEST(AssociatedData2Test, RepeatedKeyOnEitherSideIsInvalidArgument) {
  const auto repeated = Ad("", {{"k", "1"}, {"k", "1"}});
  const auto plain = Ad("", {{"k", "1"}});
  // The pair is tried both ways round, because a check of one side's keys would miss a repeat in
  // the other. The repeated entries even hold equal values: the key alone makes the record
  // invalid.
  for (const auto& [own, other] : {std::pair{repeated, plain}, std::pair{plain, repeated}}) {
    EXPECT_THROW(Records::AssociatedData2::DifferenceWith(own, other), Vorkel::Common::ArgumentError);
    EXPECT_THROW(Records::AssociatedData2::DifferenceInItemsWith(own, other), Vorkel::Common::ArgumentError);
  }
}

TEST(AssociatedData2Test, SetAssociatedDataItemsReplacesInEntryOrder) {
  auto ad = Ad("kek", {{"old", "x"}});
  // The old item must be gone and b must stay before a, which shows that the entries are neither
  // merged nor sorted.
  Records::AssociatedData2::SetAssociatedDataItems(ad, {{"b", "2"}, {"a", "1"}});
  EXPECT_TRUE(ProtoBase::Equals(ad, Ad("kek", {{"b", "2"}, {"a", "1"}})));
  // An empty list of entries is valid and clears the items.
  Records::AssociatedData2::SetAssociatedDataItems(ad, {});
  EXPECT_EQ(ad.associated_data_items_size(), 0);
}

TEST(AssociatedData2Test, SetAssociatedDataItemsRefusesBadEntriesWithoutChanging) {
  const auto before = Ad("kek", {{"old", "x"}});
  auto ad = before;
  // The bad entry comes second, after a good one, so a replacement that wrote entries as it went
  // would leave a changed record behind.
  EXPECT_THROW(Records::AssociatedData2::SetAssociatedDataItems(ad, {{"a", "1"}, {"b", std::nullopt}}),
               Vorkel::Common::ArgumentNullError);
  EXPECT_TRUE(ProtoBase::Equals(ad, before));
  EXPECT_THROW(Records::AssociatedData2::SetAssociatedDataItems(ad, {{"a", "1"}, {"a", "2"}}),
               Vorkel::Common::ArgumentError);
  EXPECT_TRUE(ProtoBase::Equals(ad, before));
}

TEST(AssociatedData2Test, CopyCarriedOverFieldsTakesOnlyTheName) {
  auto ad = Ad("mine", {{"k", "1"}});
  // The source also holds an item z, which must not reach the target; the target's own item k must
  // survive.
  Records::AssociatedData2::CopyCarriedOverFields(ad, Ad("stored", {{"z", "9"}}));
  EXPECT_TRUE(ProtoBase::Equals(ad, Ad("stored", {{"k", "1"}})));
}

}  // namespace
}  // namespace Tavri::Proto
