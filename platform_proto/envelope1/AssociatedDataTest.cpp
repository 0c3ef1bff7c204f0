/*
 * Exercises difference reports and item replacement on small literal records. Expected reports are
 * assembled from the same formatter, separator and missing-key marker that Utils provides, so the
 * tests fix which keys are reported and in what order, not the wording. The failure tests also
 * check that the report or record passed in is unchanged after the throw.
 */
#include "platform_proto/envelope1/AssociatedData.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"

namespace Vorkel::Proto::Envelope1::Records {
namespace {

using Common::Proto::OrderedDictionary;
using Common::Proto::ProtoBase;
using Common::Proto::Utils;

// Adds the items just as listed, without the duplicate check of SetAssociatedDataItems, so it can
// also build the records with a repeated key that the failure tests need.
Envelope1::AssociatedData Items(std::initializer_list<std::pair<const char*, const char*>> items) {
  Envelope1::AssociatedData record;
  for (const auto& [key, value] : items) {
    auto* item = record.add_associated_data_items();
    item->set_key(key);
    item->set_value(value);
  }
  return record;
}

// Formats one expected entry; the missing-key marker is passed as the value for the side that
// lacks the key.
std::string Entry(std::string_view key, std::string_view own, std::string_view other) {
  std::string entry;
  Utils::StringDifference(entry, key, own, other);
  return entry;
}

// In the mixed case own holds a=1, b=2 and the other b=3, c=4. The keys of own come first, in
// their order (a dropped, b changed), and the key found only in the other record, c, follows.
TEST(AssociatedDataTest, DifferenceReportsEachDifferingKeyInOrder) {
  const std::string sep(Utils::kDifferenceSeparator);
  const std::string missing(Utils::kMissingKeyMarker);
  const struct {
    const char* name;
    Envelope1::AssociatedData own;
    std::optional<Envelope1::AssociatedData> other;
    std::string report;
  } cases[] = {
      {"no other record", Items({{"a", "1"}}), std::nullopt, ""},
      {"the same items", Items({{"a", "1"}, {"b", "2"}}), Items({{"a", "1"}, {"b", "2"}}), ""},
      {"another order", Items({{"a", "1"}, {"b", "2"}}), Items({{"b", "2"}, {"a", "1"}}), ""},
      {"changed, dropped and new keys", Items({{"a", "1"}, {"b", "2"}}), Items({{"b", "3"}, {"c", "4"}}),
       Entry("a", "1", missing) + sep + Entry("b", "2", "3") + sep + Entry("c", missing, "4")},
      {"both empty", Items({}), Items({}), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AssociatedData::DifferenceWith(c.own, c.other), c.report) << c.name;
    EXPECT_EQ(AssociatedData::DifferenceInItemsWith(c.own, c.other), c.report) << c.name;
  }
  // Passing one object as both arguments must work as well as passing two equal ones.
  const auto record = Items({{"a", "1"}});
  EXPECT_EQ(AssociatedData::DifferenceWith(record, record), "");
}

// The separator stands only between entries: it appears here because the report already has text,
// while the reports in the table above start without one.
TEST(AssociatedDataTest, AppendingToAReportAddsTheSeparatorFirst) {
  std::string report = "earlier";
  AssociatedData::AppendDifferenceInItems(Items({{"a", "1"}}), Items({{"a", "2"}}), report);
  EXPECT_EQ(report, "earlier" + std::string(Utils::kDifferenceSeparator) + Entry("a", "1", "2"));
}

TEST(AssociatedDataTest, RepeatedKeyIsRefusedBeforeAnythingIsAppended) {
  const auto repeated = Items({{"a", "1"}, {"a", "2"}});
  const auto plain = Items({{"b", "1"}});
  // The repeated key is tried on each side. With the plain record as own, the first conversion
  // succeeds and the second throws, which shows that nothing is appended in between.
  for (const auto& [own, other] : {std::pair{repeated, plain}, std::pair{plain, repeated}}) {
    std::string report = "kept";
    EXPECT_THROW(AssociatedData::AppendDifferenceInItems(own, other, report), Common::ArgumentError);
    EXPECT_EQ(report, "kept");
    EXPECT_THROW(AssociatedData::DifferenceWith(own, other), Common::ArgumentError);
  }
}

TEST(AssociatedDataTest, SetItemsReplacesThemInEntryOrder) {
  auto record = Items({{"old", "0"}});
  AssociatedData::SetAssociatedDataItems(record, {{"x", "1"}, {"y", "2"}});
  EXPECT_TRUE(ProtoBase::Equals(record, Items({{"x", "1"}, {"y", "2"}})));
  // Empty entries are a valid way to remove all items.
  AssociatedData::SetAssociatedDataItems(record, {});
  EXPECT_EQ(record.associated_data_items_size(), 0);
}

// In both cases the bad entry comes second, after a good one, so code that wrote entries while
// checking them would already have replaced the old item.
TEST(AssociatedDataTest, SetItemsRefusesBadEntriesBeforeChangingAnything) {
  const struct {
    const char* name;
    OrderedDictionary entries;
  } cases[] = {
      {"absent value", {{"x", "1"}, {"y", std::nullopt}}},
      {"repeated key", {{"x", "1"}, {"x", "2"}}},
  };
  for (const auto& c : cases) {
    auto record = Items({{"old", "0"}});
    // The absent value throws ArgumentNullError, which meets this expectation only as a type
    // derived from ArgumentError.
    EXPECT_THROW(AssociatedData::SetAssociatedDataItems(record, c.entries), Common::ArgumentError) << c.name;
    EXPECT_TRUE(ProtoBase::Equals(record, Items({{"old", "0"}}))) << c.name;
  }
}

TEST(AssociatedDataTest, CopyCarriedOverFieldsChangesNothing) {
  auto own = Items({{"a", "1"}});
  const auto other = Items({{"b", "2"}});
  AssociatedData::CopyCarriedOverFields(own, other);
  EXPECT_TRUE(ProtoBase::Equals(own, Items({{"a", "1"}})));
  EXPECT_TRUE(ProtoBase::Equals(other, Items({{"b", "2"}})));
}

}  // namespace
}  // namespace Vorkel::Proto::Envelope1::Records
