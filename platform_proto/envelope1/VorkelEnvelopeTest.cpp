/*
 * Checks the raw and decoded views of an envelope against bytes placed in it directly. The raw
 * tests cover order, empty parts and independence from the envelope. The decoding tests cover
 * empty, well-formed and malformed input, and that stored bytes survive a decode unchanged.
 */
#include "platform_proto/envelope1/VorkelEnvelope.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Proto::Envelope1::Records {
namespace {

using Common::Bytes;
using Common::Proto::ProtoBase;
using Common::Testing::Hex;

// Stores the bytes without parsing them, which lets the tests put in malformed data or fields that
// the record type does not know.
Envelope1::VorkelEnvelope Envelope(const Bytes& associatedData, const Bytes& identityData) {
  Envelope1::VorkelEnvelope envelope;
  envelope.set_associated_data_bytes(std::string(Common::AsStringView(associatedData)));
  envelope.set_identity_data_bytes(std::string(Common::AsStringView(identityData)));
  return envelope;
}

// The cases with one empty part show that it adds nothing to the joined bytes, neither a length
// nor a filler.
TEST(VorkelEnvelopeTest, ByteViewsJoinAssociatedDataBeforeIdentityData) {
  const struct {
    Bytes ad, id, adId;
  } cases[] = {
      {{}, {}, {}},
      {Hex("01 02"), Hex("03"), Hex("01 02 03")},
      {{}, Hex("03"), Hex("03")},
      {Hex("01 02"), {}, Hex("01 02")},
  };
  for (const auto& c : cases) {
    const auto envelope = Envelope(c.ad, c.id);
    EXPECT_EQ(VorkelEnvelope::AdBytes(envelope), c.ad);
    EXPECT_EQ(VorkelEnvelope::IdBytes(envelope), c.id);
    EXPECT_EQ(VorkelEnvelope::AdIdBytes(envelope), c.adId);
  }
}

// Overwriting the first byte of each returned array must reach neither the envelope nor the result
// of a later call.
TEST(VorkelEnvelopeTest, ByteViewsAreCopies) {
  const auto envelope = Envelope(Hex("01"), Hex("03"));
  auto id = VorkelEnvelope::IdBytes(envelope);
  id[0] = 0xFF;
  auto adId = VorkelEnvelope::AdIdBytes(envelope);
  adId[0] = 0xFF;
  EXPECT_EQ(VorkelEnvelope::IdBytes(envelope), Hex("03"));
  EXPECT_EQ(VorkelEnvelope::AdIdBytes(envelope), Hex("01 03"));
  EXPECT_EQ(envelope.identity_data_bytes(), "\x03");
}

// Neither field was ever set. Zero bytes are a valid protobuf encoding, so decoding gives a
// default record instead of an error.
TEST(VorkelEnvelopeTest, EmptyFieldsDecodeToEmptyRecords) {
  const Envelope1::VorkelEnvelope envelope;
  EXPECT_TRUE(ProtoBase::Equals(VorkelEnvelope::GetAssociatedData(envelope), Envelope1::AssociatedData()));
  EXPECT_TRUE(ProtoBase::Equals(VorkelEnvelope::GetIdentityData(envelope), Envelope1::IdentityData()));
}

TEST(VorkelEnvelopeTest, DecodersReadTheStoredBytes) {
  Envelope1::IdentityData identity;
  identity.set_app_name("app");
  identity.set_top_level_key(1);
  Envelope1::AssociatedData associated;
  auto* item = associated.add_associated_data_items();
  item->set_key("k");
  item->set_value("v");
  // An unknown field in the stored bytes is kept, not dropped.
  const Bytes identityBytes =
      Common::Testing::Concat({ProtoBase::GetByteArray(identity), Hex("9A 06 01 07")});
  // The associated data is stored as encoded, while the identity data carries the extra unknown
  // field at its end.
  const auto envelope = Envelope(ProtoBase::GetByteArray(associated), identityBytes);

  EXPECT_TRUE(ProtoBase::Equals(VorkelEnvelope::GetAssociatedData(envelope), associated));
  auto decoded = VorkelEnvelope::GetIdentityData(envelope);
  EXPECT_EQ(decoded.app_name(), "app");
  // The re-encoded record can match the stored bytes because the unknown field was put last, where
  // protobuf writes unknown fields after the known ones.
  EXPECT_EQ(ProtoBase::GetByteArray(decoded), identityBytes);

  // The decoded record is detached: changing it does not write back to the envelope.
  decoded.set_app_name("changed");
  EXPECT_EQ(VorkelEnvelope::IdBytes(envelope), identityBytes);
}

// Building the envelope succeeds because nothing is parsed yet; each getter fails only when it
// decodes its own field.
TEST(VorkelEnvelopeTest, MalformedBytesFailToDecode) {
  const auto envelope = Envelope(Hex("0A 05 01"), Hex("12 05 01"));
  EXPECT_THROW(VorkelEnvelope::GetAssociatedData(envelope), Common::ParseError);
  EXPECT_THROW(VorkelEnvelope::GetIdentityData(envelope), Common::ParseError);
}

}  // namespace
}  // namespace Vorkel::Proto::Envelope1::Records
