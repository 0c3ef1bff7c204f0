/*
 * Checks the wrapper that holds either kind of associated data record as bytes beside a type tag.
 * A record goes in through Create, which sets the tag, and comes back out through the getter for
 * its type. Further cases read a wrapper with the other type's getter, with no bytes and with
 * malformed bytes.
 */
#include "proto/AssociatedData.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "proto/AssociatedDataPayload.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::ProtoBase;

TEST(AssociatedDataTest, WrapsEitherRecordAndReadsItBack) {
  AssociatedDataDek dek;
  dek.set_kek_name("kek");
  dek.set_dek_id("d");
  const auto dekWrapper = Records::AssociatedData::Create(dek);
  EXPECT_EQ(dekWrapper.associated_data_type(), ASSOCIATED_DATA_TYPE_DEK);
  EXPECT_TRUE(ProtoBase::Equals(Records::AssociatedData::GetAssociatedDataDek(dekWrapper), dek));

  const auto payload = Records::AssociatedDataPayload::Create("pw", "d");
  const auto payloadWrapper = Records::AssociatedData::Create(payload);
  EXPECT_EQ(payloadWrapper.associated_data_type(), ASSOCIATED_DATA_TYPE_PAYLOAD);
  EXPECT_TRUE(ProtoBase::Equals(Records::AssociatedData::GetAssociatedDataPayload(payloadWrapper), payload));
}

// The getters trust the caller's choice: read with the wrong one, the shared field numbers line up and the
// rest of the record is kept as unknown fields.
TEST(AssociatedDataTest, GettersIgnoreTheTypeTag) {
  AssociatedDataDek dek;
  dek.set_kek_name("kek");
  dek.set_app_name("pw");
  dek.set_top_level_key(1);
  dek.set_dek_id("d");
  const auto payload =
      Records::AssociatedData::GetAssociatedDataPayload(Records::AssociatedData::Create(dek));
  // Fields 1 and 2 are strings in both records, so the key name shows up as the application name,
  // and the application name as the data key id.
  EXPECT_EQ(payload.app_name(), "kek");
  EXPECT_EQ(payload.dek_id(), "pw");
  EXPECT_EQ(ProtoBase::GetByteString(payload), ProtoBase::GetByteString(dek));

  // A wrapper without bytes decodes to an all-default record, not to an error.
  AssociatedData empty;
  EXPECT_TRUE(ProtoBase::Equals(Records::AssociatedData::GetAssociatedDataDek(empty), AssociatedDataDek()));
  // The tag 0A opens field 1 as length-delimited and 09 claims nine bytes, but none follow.
  empty.set_bytes("\x0A\x09");
  EXPECT_THROW(Records::AssociatedData::GetAssociatedDataDek(empty), Vorkel::Common::ParseError);
}

}  // namespace
}  // namespace Tavri::Proto
