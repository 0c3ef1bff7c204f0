/*
 * Checks that creating a payload record refuses absent texts but takes empty ones, and that its
 * difference report names both fields in order.
 */
#include "proto/AssociatedDataPayload.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"

namespace Tavri::Proto {
namespace {

TEST(AssociatedDataPayloadTest, CreateNeedsBothTexts) {
  EXPECT_THROW(Records::AssociatedDataPayload::Create(std::nullopt, "d"), Vorkel::Common::ArgumentNullError);
  EXPECT_THROW(Records::AssociatedDataPayload::Create("pw", std::nullopt), Vorkel::Common::ArgumentNullError);
  // Empty is not absent: both texts are given here, so no exception is expected.
  const auto payload = Records::AssociatedDataPayload::Create("", "");
  EXPECT_EQ(payload.app_name(), "");
  EXPECT_EQ(payload.dek_id(), "");
}

TEST(AssociatedDataPayloadTest, DifferenceWith) {
  const auto own = Records::AssociatedDataPayload::Create("pw", "d1");
  EXPECT_EQ(Records::AssociatedDataPayload::DifferenceWith(own, own), "");
  // Both fields differ, which also pins the separator between two entries.
  EXPECT_EQ(Records::AssociatedDataPayload::DifferenceWith(
                own, Records::AssociatedDataPayload::Create("mail", "d2")),
            "Application name is 'pw', not 'mail'.; Data key id is 'd1', not 'd2'.");
}

}  // namespace
}  // namespace Tavri::Proto
