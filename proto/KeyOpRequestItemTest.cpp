/*
 * Checks what each kind of request item carries. The helpers build a stored envelope and,
 * separately, the item expected from it, and a table compares the two field by field for each
 * operation. Further tests cover a requested key id, an update of an envelope that stores no
 * associated data, and the byte strings read back from an item.
 */
#include "proto/KeyOpRequestItem.h"

#include "proto/Decoders.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Testing::Hex;

// Builds associated data with a key name and one item, so a test can tell which of the two came
// from the stored record and which from the current one.
AssociatedData2 Ad(std::string kekName, std::string value) {
  AssociatedData2 ad;
  ad.set_kek_name(std::move(kekName));
  auto* item = ad.add_associated_data_items();
  item->set_key("name");
  item->set_value(std::move(value));
  return ad;
}

TavriEnvelope StoredEnvelope() {
  TavriEnvelope envelope;
  envelope.mutable_encrypted_dek()->set_bytes("wrapped");
  // The encrypted payload is set although Expected never mentions it: an item that carried it
  // along would fail the comparison.
  envelope.mutable_encrypted_payload()->set_bytes("payload");
  // The bytes are field 2 with length 2 and the text pw. The hex escape ends before the p because
  // that is not a hex digit.
  envelope.set_identity_data_bytes("\x12\x02pw");
  envelope.set_associated_data_bytes(ProtoBase::GetByteString(Ad("stored-kek", "Old name")));
  return envelope;
}

// Sets the fields directly instead of going through the functions under test. Without newAd the
// new associated data stays unset, as an unwrap item needs.
KeyOpRequestItem Expected(int32_t index, KeyOp keyOp, bool fromEnvelope, bool oldKeyRequest,
                          const std::optional<AssociatedData2>& newAd, int32_t newTopLevelKey,
                          bool newKeyRequest) {
  KeyOpRequestItem item;
  item.set_index(index);
  item.set_key_op(keyOp);
  if (fromEnvelope) {
    // StoredEnvelope returns the same content on each call, so this copy matches the one the test
    // passes in.
    const auto envelope = StoredEnvelope();
    item.set_identity_data_bytes(envelope.identity_data_bytes());
    item.set_old_associated_data_bytes(envelope.associated_data_bytes());
    *item.mutable_old_wrapped_key() = envelope.encrypted_dek();
  }
  item.set_old_key_request(oldKeyRequest);
  if (newAd) item.set_new_associated_data_bytes(ProtoBase::GetByteString(*newAd));
  item.set_new_top_level_key(newTopLevelKey);
  item.set_new_key_request(newKeyRequest);
  return item;
}

struct FillCase {
  std::string name;
  KeyOpRequestItem actual;
  KeyOpRequestItem expected;
};

// What each operation sends: a new key needs nothing of an envelope; the others send the envelope's stored
// bytes, and an update binds the key to the current associated data under the stored key-encryption key name.
TEST(KeyOpRequestItemTest, FillsFieldsByOperation) {
  const auto envelope = StoredEnvelope();
  const auto current = Ad("current-kek", "New name");
  // The expected mix for updates: the key name from the envelope and the item value from the
  // current data. New key items expect current unchanged, since no stored name replaces theirs.
  const auto keptName = Ad("stored-kek", "New name");
  const std::vector<FillCase> cases = {
      {"new key for a folder key", Records::KeyOpRequestItem::CreateNewKey(0, current, true),
       Expected(0, KEY_OP_NEW_KEY, false, false, current, 1, true)},
      {"new key for a secret", Records::KeyOpRequestItem::CreateNewKey(4, current, false),
       Expected(4, KEY_OP_NEW_KEY, false, false, current, 0, true)},
      {"unwrap", Records::KeyOpRequestItem::CreateUnwrapKey(2, envelope),
       Expected(2, KEY_OP_UNWRAP_KEY, true, true, std::nullopt, 0, false)},
      {"update that needs the key in plaintext",
       Records::KeyOpRequestItem::CreateUpdate(5, envelope, current, true, false),
       Expected(5, KEY_OP_REPLACE_KEY, true, true, keptName, 0, false)},
      {"update that takes a new key",
       Records::KeyOpRequestItem::CreateUpdate(5, envelope, current, false, true),
       Expected(5, KEY_OP_REPLACE_KEY, true, false, keptName, 0, true)},
      {"update of the associated data alone",
       Records::KeyOpRequestItem::CreateUpdate(7, envelope, current, false, false),
       Expected(7, KEY_OP_UPDATE_ASSOCIATED_DATA, true, false, keptName, 0, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Equals covers the whole record, so a field that was set without need fails as well as a
    // missing one. The printed item shows which one it was.
    EXPECT_TRUE(ProtoBase::Equals(c.actual, c.expected)) << c.actual.ShortDebugString();
  }
}

TEST(KeyOpRequestItemTest, NewKeyCarriesADemandedId) {
  const auto item = Records::KeyOpRequestItem::CreateNewKey(0, AssociatedData2(), false, Hex("01 02"));
  EXPECT_EQ(item.new_dek_id(), "\x01\x02");
}

TEST(KeyOpRequestItemTest, UpdateOfEnvelopeWithoutAssociatedDataCarriesNothingOver) {
  auto envelope = StoredEnvelope();
  // With the field cleared, the envelope decodes to no associated data record, and the update goes
  // on with an all-default one.
  envelope.clear_associated_data_bytes();
  AssociatedData2 current;
  // This name must not reach the phone: the carried-over name is empty and replaces it.
  current.set_kek_name("stale");
  const auto item = Records::KeyOpRequestItem::CreateUpdate(0, envelope, current, true, false);
  // The request for the plaintext key still decides the operation, whether or not there is stored
  // associated data.
  EXPECT_EQ(item.key_op(), KEY_OP_REPLACE_KEY);
  EXPECT_TRUE(item.old_associated_data_bytes().empty());
  const auto sent = Tavri::Proto::CreateFromByteString<AssociatedData2>(item.new_associated_data_bytes());
  // An all-default record encodes to no bytes and decodes as absent, so no record and a record
  // with an empty name are both accepted.
  EXPECT_TRUE(!sent.has_value() || sent->kek_name().empty());
}

TEST(KeyOpRequestItemTest, DerivedBytes) {
  KeyOpRequestItem item;
  // An item with neither field set gives empty bytes rather than an error.
  EXPECT_TRUE(Records::KeyOpRequestItem::OldAdIdBytes(item).empty());
  item.set_old_associated_data_bytes("\x01\x02");
  item.set_identity_data_bytes("\x03");
  // Different lengths and values in the two fields make a swapped order visible: the identity byte
  // 03 must come last.
  EXPECT_EQ(Records::KeyOpRequestItem::OldAdIdBytes(item), Hex("01 02 03"));
  EXPECT_EQ(Records::KeyOpRequestItem::OldAdBytes(item), Hex("01 02"));
  EXPECT_EQ(Records::KeyOpRequestItem::IdBytes(item), Hex("03"));
}

}  // namespace
}  // namespace Tavri::Proto
