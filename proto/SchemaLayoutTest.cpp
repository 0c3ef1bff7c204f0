// The byte layouts that the phone and the stored vault files depend on, checked against literal bytes in both
// directions: each record encodes to the bytes, and the bytes decode to an equal record.
#include <gtest/gtest.h>

#include <memory>

#include "common/proto/Keys.h"
#include "common/proto/TestHex.h"
#include "proto/AssociatedData.h"
#include "proto/AssociatedData2.pb.h"
#include "proto/AssociatedDataDek.pb.h"
#include "proto/AssociatedDataPayload.h"
#include "proto/IdentityData.pb.h"
#include "proto/KeyOpRequest.pb.h"
#include "proto/KeyOpResponse.pb.h"
#include "proto/PairingRequest.h"
#include "proto/PairingResponse.h"
#include "proto/TavriEnvelope.pb.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Bytes;
using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Testing::Concat;
using Vorkel::Common::Testing::Hex;
using Vorkel::Common::Testing::ToBytes;
namespace Common = Vorkel::Common::Proto;

// One row of the layout table: a filled record and the exact bytes it must encode to. The name
// appears in the failure output.
struct LayoutCase {
  std::string name;
  // Held through the base class so that records of different types fit in one table. The pointer
  // is shared, not unique, because a vector built from a braced list copies its elements.
  std::shared_ptr<google::protobuf::Message> record;
  Bytes expected;
};

// Moves the record to the heap under its concrete type T, which lets the test later create an
// empty message of the same type through the base pointer.
template <class T>
std::shared_ptr<google::protobuf::Message> Record(T record) {
  return std::make_shared<T>(std::move(record));
}

// Makes a five-byte record whose content is one recognisable byte: Sym(0x0A) encodes as 08 02
// (algorithm, number 2) and 12 01 0A (content, length 1).
Common::SymEncryptedBytes Sym(uint8_t content) {
  Common::SymEncryptedBytes sym;
  sym.set_encryption_algo(Common::ENCRYPTION_ALGO_AES_GCM);
  sym.set_bytes(std::string(1, static_cast<char>(content)));
  return sym;
}

// The expected encodings of Sym(0x0A) and Sym(0x0B). A record that nests one of them puts its own
// tag and the length 05 in front.
const Bytes kSymA = Hex("08 02 12 01 0A");
const Bytes kSymB = Hex("08 02 12 01 0B");

// Builds the records first and then pairs each with its bytes. A tag byte is the field number
// times 8 plus the wire type, 0 for a varint and 2 for length-prefixed data: field 3 as bytes is
// 1A, field 6 as a flag is 30. Changing a field number or type in a schema therefore breaks a row
// here.
std::vector<LayoutCase> LayoutCases() {
  const auto aesKey = Vorkel::Common::Proto::Records::CryptoKey::CreateAes(Hex("01 02"));
  // Eight bytes long, which is why the length 08 stands before it wherever a record nests this
  // key.
  const Bytes aesKeyBytes = Hex("08 02 10 01 1A 02 01 02");

  TavriEnvelope envelope;
  *envelope.mutable_encrypted_dek() = Sym(0x0A);
  *envelope.mutable_encrypted_payload() = Sym(0x0B);
  envelope.set_identity_data_bytes("\xAA");
  envelope.set_associated_data_bytes("\xCC");

  IdentityData identity;
  identity.set_dek_id("\x01\x02");
  identity.set_app_name("pw");
  identity.set_top_level_key(1);
  // 300 needs a two-byte varint: the low seven bits, 2C, with the continuation bit give AC, and
  // the remaining bits give 02. The time is thus 08 AC 02, nested as 22 03 08 AC 02.
  identity.mutable_created()->set_seconds(300);

  AssociatedData2 associated;
  associated.set_kek_name("k");
  // The pointer refers to an entry owned by associated. The same entry is copied into dek below,
  // so both records hold 0A 01 61 12 01 62.
  auto* item = associated.add_associated_data_items();
  item->set_key("a");
  item->set_value("b");

  AssociatedDataDek dek;
  dek.set_kek_name("k");
  dek.set_app_name("pw");
  dek.set_top_level_key(1);
  *dek.add_associated_data_items() = *item;
  // Only the nanoseconds are set. The zero seconds are not written, so the nested time is just 10
  // 05.
  dek.mutable_created()->set_nanos(5);
  dek.set_dek_id("d");

  KeyOpRequestItem unwrap;
  unwrap.set_index(1);
  unwrap.set_key_op(KEY_OP_UNWRAP_KEY);
  unwrap.set_old_key_request(true);

  // The item sets one flag, field 10, whose tag is 50. With the index and operation left at their
  // defaults, it shrinks to 50 01.
  KeyOpRequest newKeyRequest;
  newKeyRequest.add_items()->set_new_key_request(true);

  // Sets all the item's fields, so that each tag from 08 to 58 shows up once, in ascending field
  // order.
  KeyOpRequestItem fullItem;
  fullItem.set_index(3);
  fullItem.set_key_op(KEY_OP_REPLACE_KEY);
  fullItem.set_identity_data_bytes("\x01");
  fullItem.set_old_associated_data_bytes("\x02");
  *fullItem.mutable_old_wrapped_key() = Sym(0x0A);
  fullItem.set_old_key_request(true);
  fullItem.set_new_dek_id("\x03");
  fullItem.set_new_associated_data_bytes("\x04");
  fullItem.set_new_top_level_key(1);
  fullItem.set_new_key_request(true);
  fullItem.set_validate_associated_data(true);

  KeyOpRequest fullRequest;
  fullRequest.set_app_name("pw");
  *fullRequest.add_items() = unwrap;

  KeyOpResponseItem emptyKey;
  // The call alone marks the key as present. It is then written with length zero, 32 00, and must
  // still be present after decoding.
  emptyKey.mutable_new_unwrapped_key();

  KeyOpResponseItem fullReply;
  fullReply.set_index(2);
  fullReply.set_key_op(KEY_OP_UPDATE_ASSOCIATED_DATA);
  fullReply.set_identity_data_bytes("\x01");
  fullReply.set_new_associated_data_bytes("\x02");
  *fullReply.mutable_new_wrapped_key() = Sym(0x0B);
  *fullReply.mutable_new_unwrapped_key() = aesKey;
  *fullReply.mutable_old_unwrapped_key() = aesKey;
  fullReply.set_error_message("no");

  KeyOpResponse response;
  // The indexes run 2, 1 on purpose: the reply must keep the order in which items were added, not
  // sort them.
  response.add_items()->set_index(2);
  response.add_items()->set_index(1);

  KeyOpRequestItem unknownCode;
  // An operation number without a name must survive both directions as 10 07, not be dropped or
  // turned into the default.
  unknownCode.set_key_op(static_cast<KeyOp>(7));

  return {
      {"new request item is all defaults", Record(KeyOpRequestItem()), {}},
      {"unwrap item", Record(unwrap), Hex("08 01 10 02 30 01")},
      {"request with one new-key item", Record(newKeyRequest), Hex("12 02 50 01")},
      {"request with a name and an item", Record(fullRequest), Hex("0A 02 70 77 12 06 08 01 10 02 30 01")},
      {"request item, every field", Record(fullItem),
       Concat({Hex("08 03 10 01 1A 01 01 22 01 02 2A 05"), kSymA,
               Hex("30 01 3A 01 03 42 01 04 48 01 50 01 58 01")})},
      {"unknown key operation code", Record(unknownCode), Hex("10 07")},
      {"reply item with an empty but present key", Record(emptyKey), Hex("32 00")},
      {"reply item, every field", Record(fullReply),
       Concat({Hex("08 02 10 03 1A 01 01 22 01 02 2A 05"), kSymB, Hex("32 08"), aesKeyBytes, Hex("3A 08"),
               aesKeyBytes, Hex("42 02 6E 6F")})},
      {"reply keeps item order", Record(response), Hex("0A 02 08 02 0A 02 08 01")},
      {"envelope as the system builds it", Record(envelope),
       Concat({Hex("1A 05"), kSymA, Hex("22 05"), kSymB, Hex("2A 01 AA 32 01 CC")})},
      {"identity data", Record(identity), Hex("0A 02 01 02 12 02 70 77 18 01 22 03 08 AC 02")},
      {"associated data", Record(associated), Hex("0A 01 6B 12 06 0A 01 61 12 01 62")},
      {"data key associated data", Record(dek),
       Hex("0A 01 6B 12 02 70 77 18 01 22 06 0A 01 61 12 01 62 2A 02 10 05 32 01 64")},
      {"payload associated data", Record(Records::AssociatedDataPayload::Create("pw", "d")),
       Hex("0A 02 70 77 12 01 64")},
      {"wrapper of an empty payload record writes only its type",
       Record(Records::AssociatedData::Create(AssociatedDataPayload())), Hex("08 02")},
      {"wrapper of a data key record", Record(Records::AssociatedData::Create(dek)),
       Hex("08 01 12 18 0A 01 6B 12 02 70 77 18 01 22 06 0A 01 61 12 01 62 2A 02 10 05 32 01 64")},
      {"pairing request without a key", Record(Records::PairingRequest::Create(std::nullopt, "id", "code")),
       Concat({Hex("12 02"), ToBytes("id"), Hex("1A 04"), ToBytes("code")})},
      {"pairing request with a key and empty texts", Record(Records::PairingRequest::Create(aesKey, "", "")),
       Concat({Hex("0A 08"), aesKeyBytes})},
      {"pairing response", Record(Records::PairingResponse::Create(aesKey, "i", "s", "m")),
       Concat({Hex("0A 08"), aesKeyBytes, Hex("12 01 69 1A 01 73 22 01 6D")})},
  };
}

TEST(SchemaLayoutTest, RecordsEncodeToLiteralBytesAndDecodeBack) {
  for (const auto& c : LayoutCases()) {
    SCOPED_TRACE(c.name);
    // Checks encoding alone. Decoding below starts from the literal bytes, not from this output,
    // so matching mistakes in both directions cannot cancel out.
    EXPECT_EQ(ProtoBase::GetByteArray(*c.record), c.expected);
    // New gives an empty message of the record's concrete type, owned by the caller. It has to be
    // empty because MergeFrom adds to what the message already holds.
    std::unique_ptr<google::protobuf::Message> decoded(c.record->New());
    ProtoBase::MergeFrom(*decoded, c.expected);
    EXPECT_TRUE(ProtoBase::Equals(*decoded, *c.record)) << decoded->ShortDebugString();
  }
}

}  // namespace
}  // namespace Tavri::Proto
