/*
 * Checks that an envelope hands out its nested records both as exact bytes and in decoded form.
 * The cases cover an empty envelope, the order of the joined bytes, records in an unusual encoding
 * and malformed records.
 */
#include "proto/TavriEnvelope.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"
#include "proto/Decoders.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Testing::Concat;
using Vorkel::Common::Testing::Hex;

TEST(TavriEnvelopeTest, EmptyEnvelopeHasNoNestedRecordsAndEmptyBytes) {
  const auto envelope = Create<TavriEnvelope>(Bytes{});
  EXPECT_FALSE(Records::TavriEnvelope::GetIdentityData(envelope).has_value());
  EXPECT_FALSE(Records::TavriEnvelope::GetAssociatedData2(envelope).has_value());
  EXPECT_TRUE(Records::TavriEnvelope::IdBytes(envelope).empty());
  EXPECT_TRUE(Records::TavriEnvelope::AdBytes(envelope).empty());
  EXPECT_TRUE(Records::TavriEnvelope::AdIdBytes(envelope).empty());
}

TEST(TavriEnvelopeTest, AdIdBytesIsAssociatedDataThenIdentityData) {
  TavriEnvelope envelope;
  // The two parts differ in length and content, so a swapped order or a mixed-up field cannot
  // pass.
  envelope.set_associated_data_bytes("\x01\x02");
  envelope.set_identity_data_bytes("\x03\x04\x05");
  EXPECT_EQ(Records::TavriEnvelope::AdIdBytes(envelope), Hex("01 02 03 04 05"));
  EXPECT_EQ(Records::TavriEnvelope::AdBytes(envelope), Hex("01 02"));
  EXPECT_EQ(Records::TavriEnvelope::IdBytes(envelope), Hex("03 04 05"));
}

// The phone authenticates the nested records as the bytes it wrote. Bytes that protobuf would write
// differently (fields out of order, an unknown field) must come back out of a stored envelope unchanged, even
// after the nested records were read.
TEST(TavriEnvelopeTest, NestedRecordsStayTheExactBytesReceived) {
  // Field 2 (the name "pw") comes before field 1 (the id 09), and 7A 01 07 is field 15, which the
  // schema does not know.
  const Bytes identity = Hex("12 02 70 77 0A 01 09 7A 01 07");
  // Again field 2 first: an item whose key is "b", then the key name "k".
  const Bytes associated = Hex("12 03 0A 01 62 0A 01 6B");
  // The lengths are the sizes of the nested records: 0A for the ten identity bytes, 08 for the
  // eight associated bytes.
  const Bytes stored = Concat({Hex("2A 0A"), identity, Hex("32 08"), associated});

  const auto envelope = Create<TavriEnvelope>(stored);
  const auto identityRecord = Records::TavriEnvelope::GetIdentityData(envelope);
  const auto associatedRecord = Records::TavriEnvelope::GetAssociatedData2(envelope);
  ASSERT_TRUE(identityRecord.has_value());
  ASSERT_TRUE(associatedRecord.has_value());
  EXPECT_EQ(identityRecord->app_name(), "pw");
  EXPECT_EQ(associatedRecord->kek_name(), "k");
  // Guards the test itself: if encoding the decoded record gave the same bytes, the checks below
  // would pass even for code that re-encodes.
  ASSERT_NE(ProtoBase::GetByteArray(*identityRecord), identity);

  EXPECT_EQ(Records::TavriEnvelope::IdBytes(envelope), identity);
  EXPECT_EQ(Records::TavriEnvelope::AdBytes(envelope), associated);
  EXPECT_EQ(ProtoBase::GetByteArray(envelope), stored);
}

TEST(TavriEnvelopeTest, MalformedNestedRecordIsParseError) {
  TavriEnvelope envelope;
  // Field 1 announces five bytes, but none follow.
  envelope.set_identity_data_bytes("\x0A\x05");
  // The item is one byte long, and that byte, 0C, is an end-group tag with no group open.
  envelope.set_associated_data_bytes("\x12\x01\x0C");
  EXPECT_THROW(Records::TavriEnvelope::GetIdentityData(envelope), Vorkel::Common::ParseError);
  EXPECT_THROW(Records::TavriEnvelope::GetAssociatedData2(envelope), Vorkel::Common::ParseError);
}

}  // namespace
}  // namespace Tavri::Proto
