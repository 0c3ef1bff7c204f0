/*
 * Checks how the package's decoders treat empty, blank, malformed and unusual input. Two typed
 * suites split the record types by what empty bytes give: no record for two of them, an
 * all-default record for the others. A table then decodes odd but well-formed bytes and encodes
 * them again to show what was kept. The last tests cover equality, unknown enum codes and
 * misplaced group tags.
 */
#include "proto/Decoders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/proto/TestHex.h"
#include "proto/AssociatedData.pb.h"
#include "proto/AssociatedDataDek.pb.h"
#include "proto/AssociatedDataPayload.pb.h"
#include "proto/KeyOpRequest.pb.h"
#include "proto/KeyOpResponse.pb.h"
#include "proto/PairingRequest.pb.h"
#include "proto/PairingResponse.pb.h"
#include "proto/TavriEnvelope.pb.h"

namespace Tavri::Proto {
namespace {

using Vorkel::Common::Bytes;
using Vorkel::Common::FormatError;
using Vorkel::Common::ParseError;
using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Testing::Hex;

// A string field 1 (or, for the types whose field 1 is a number, an unknown field) that claims five bytes but
// holds one.
const Bytes kTruncated = Hex("0A 05 01");

// The types for which Create returns an optional, so the tests can ask has_value on its result.
template <class T>
class AbsentWhenEmptyTest : public testing::Test {};
using AbsentWhenEmptyTypes = testing::Types<IdentityData, AssociatedData2>;
TYPED_TEST_SUITE(AbsentWhenEmptyTest, AbsentWhenEmptyTypes);

TYPED_TEST(AbsentWhenEmptyTest, EmptyInputGivesNoRecord) {
  EXPECT_FALSE(Create<TypeParam>(Bytes{}).has_value());
  EXPECT_FALSE(CreateFromByteString<TypeParam>("").has_value());
  // Blank text is answered before any base64 decoding, whereas the text in the next check is not
  // blank and fails in the decoder.
  EXPECT_FALSE(CreateFromBase64<TypeParam>(" \t\n").has_value());
  EXPECT_THROW(CreateFromBase64<TypeParam>("not base64!"), FormatError);
  EXPECT_THROW(Create<TypeParam>(kTruncated), ParseError);
}

TYPED_TEST(AbsentWhenEmptyTest, EncodedRecordDecodesBack) {
  TypeParam record;
  // The bytes are field 15, length-delimited, one byte long, with the value 07. Some content is
  // needed here: an all-default record encodes to no bytes at all and would come back as absent.
  // An unknown field works for both types without naming a setter.
  ProtoBase::MergeFrom(record, Hex("7A 01 07"));
  const auto fromBase64 = CreateFromBase64<TypeParam>(ProtoBase::GetBase64String(record));
  ASSERT_TRUE(fromBase64.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*fromBase64, record));
  const auto fromByteString = CreateFromByteString<TypeParam>(ProtoBase::GetByteString(record));
  ASSERT_TRUE(fromByteString.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*fromByteString, record));
}

// The types for which Create returns the record itself. A type that moved to the other group would
// have to move to the other suite as well.
template <class T>
class DefaultWhenEmptyTest : public testing::Test {};
using DefaultWhenEmptyTypes =
    testing::Types<TavriEnvelope, AssociatedDataItem, AssociatedData, AssociatedDataDek,
                   AssociatedDataPayload, KeyOpRequest, KeyOpRequestItem, KeyOpResponse, KeyOpResponseItem,
                   PairingRequest, PairingResponse>;
TYPED_TEST_SUITE(DefaultWhenEmptyTest, DefaultWhenEmptyTypes);

TYPED_TEST(DefaultWhenEmptyTest, EmptyInputGivesAllDefaults) {
  // Assigning to a plain TypeParam also checks at compile time that no optional is returned.
  const TypeParam fromBytes = Create<TypeParam>(Bytes{});
  EXPECT_TRUE(ProtoBase::Equals(fromBytes, TypeParam()));
  const TypeParam fromByteString = CreateFromByteString<TypeParam>("");
  EXPECT_TRUE(ProtoBase::Equals(fromByteString, TypeParam()));
  // Blank base64 gives no record even for these types; the all-default result applies to empty
  // bytes and empty byte strings.
  EXPECT_FALSE(CreateFromBase64<TypeParam>("  ").has_value());
  // Padding in the middle of a group is not valid base64.
  EXPECT_THROW(CreateFromBase64<TypeParam>("AA=A"), FormatError);
  EXPECT_THROW(Create<TypeParam>(kTruncated), ParseError);
}

TYPED_TEST(DefaultWhenEmptyTest, Base64DecodesTheEncoding) {
  // Field 15 is unknown to every type here, so it survives the round trip unchanged.
  const auto decoded = CreateFromBase64<TypeParam>(Vorkel::Common::Base64::Encode(Hex("7A 01 07")));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(ProtoBase::GetByteArray(*decoded), Hex("7A 01 07"));
}

// How input that the system itself would never write is read: repeated singular fields, unknown fields and
// unknown codes. Each case decodes the input and encodes the record again.
struct RereadCase {
  std::string name;
  // Returns the message through its base class, so that decoders for different record types fit in
  // one table.
  std::function<std::shared_ptr<google::protobuf::Message>(const Bytes&)> decode;
  Bytes input;
  Bytes reencoded;
};

template <class T>
std::shared_ptr<google::protobuf::Message> Decode(const Bytes& bytes) {
  // Uses the common Create rather than this package's, which returns an optional for
  // AssociatedData2 and could not be used to construct a T here.
  return std::make_shared<T>(Vorkel::Common::Proto::Create<T>(bytes));
}

TEST(DecodersTest, RereadingUnusualInput) {
  // The expected bytes follow from how protobuf writes a record: known fields by number, then the
  // unknown ones. When a message field repeats, its parts merge, so field 3 with lengths 2 and 3
  // becomes one field of length 5. A repeated scalar, string or bytes field that is singular keeps
  // its last value, while repeated items append, so b stays before a.
  const std::vector<RereadCase> cases = {
      {"envelope keeps unknown field 2 after field 6", Decode<TavriEnvelope>,
       Hex("12 01 77 32 01 CC 2A 01 AA"), Hex("2A 01 AA 32 01 CC 12 01 77")},
      {"envelope field 5 twice keeps the second", Decode<TavriEnvelope>, Hex("2A 01 AA 2A 01 BB"),
       Hex("2A 01 BB")},
      {"envelope field 3 twice merges the records", Decode<TavriEnvelope>, Hex("1A 02 08 02 1A 03 12 01 01"),
       Hex("1A 05 08 02 12 01 01")},
      {"reply item keeps unknown field 12 after field 8", Decode<KeyOpResponseItem>, Hex("62 01 01 42 01 65"),
       Hex("42 01 65 62 01 01")},
      {"unknown key operation code kept", Decode<KeyOpResponseItem>, Hex("10 07"), Hex("10 07")},
      {"known field number with another wire type is kept aside", Decode<KeyOpRequestItem>, Hex("0A 01 05"),
       Hex("0A 01 05")},
      {"request item field 5 twice merges", Decode<KeyOpRequestItem>, Hex("2A 02 08 02 2A 03 12 01 05"),
       Hex("2A 05 08 02 12 01 05")},
      {"request item index twice keeps the second", Decode<KeyOpRequestItem>, Hex("08 01 08 05"),
       Hex("08 05")},
      {"associated data name twice keeps the second", Decode<AssociatedData2>, Hex("0A 01 61 0A 01 62"),
       Hex("0A 01 62")},
      {"associated data items append in input order", Decode<AssociatedData2>,
       Hex("12 03 0A 01 62 0A 01 6B 12 03 0A 01 61"), Hex("0A 01 6B 12 03 0A 01 62 12 03 0A 01 61")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing bytes rather than records makes the field order and the kept unknown fields
    // visible.
    EXPECT_EQ(ProtoBase::GetByteArray(*c.decode(c.input)), c.reencoded);
  }
}

TEST(DecodersTest, UnknownFieldsMakeRecordsUnequal) {
  const auto plain = Create<TavriEnvelope>(Hex("2A 01 AA"));
  // 12 01 77 is field 2, which the envelope does not know; the known content is the same in both
  // records.
  const auto withUnknown = Create<TavriEnvelope>(Hex("2A 01 AA 12 01 77"));
  EXPECT_FALSE(ProtoBase::Equals(plain, withUnknown));
}

TEST(DecodersTest, UnknownKeyOperationCodeReadsAsItsNumber) {
  // The tag 10 is field 2 as a varint. The code 7 is kept as a number in the enum field instead of
  // being dropped or reset to zero.
  EXPECT_EQ(Create<KeyOpRequestItem>(Hex("10 07")).key_op(), 7);
}

TEST(DecodersTest, EndGroupTagIsRejectedAtAnyDepth) {
  // 0C is the end-group tag of field 1 (1 * 8 + 4), and no group was opened. The cases place it at
  // the top level, inside a nested message, and two levels down, where field 1 holds a message
  // whose field 6 holds the tag.
  EXPECT_THROW(Create<TavriEnvelope>(Hex("2A 01 AA 0C")), ParseError);
  EXPECT_THROW(Create<TavriEnvelope>(Hex("1A 01 0C")), ParseError);
  EXPECT_THROW(Create<IdentityData>(Hex("22 01 0C")), ParseError);
  EXPECT_THROW(Create<KeyOpResponse>(Hex("0A 03 32 01 0C")), ParseError);
}

}  // namespace
}  // namespace Tavri::Proto
