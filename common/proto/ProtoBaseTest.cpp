/*
 * Pins the shared message conventions: base64 forms, the line between no message, an empty message
 * and an error, merging, equality with its hash, data-type tags, timestamps, enum text and the
 * JSON form. Most tests decode hand-written wire bytes and compare either the fields or the bytes
 * encoded again. The creation and hash tests run tables of named cases, so a failure reports which
 * case broke.
 */
#include "common/proto/ProtoBase.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/proto/Hashes.h"
#include "common/proto/Keys.h"
#include "common/proto/ProtoBaseJson.h"
#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Concat;
using Testing::Hex;

// The sample record for the creation, unknown-field and JSON tests. Each call builds a fresh,
// equal value, so it can serve both as input and as expected result.
CryptoHash Sha3Hash() {
  return Records::CryptoHash::CreateHash(Testing::Repeat(0xAB, 32), HASH_ALGO_SHA3X256);
}

// Scalar fields at their default value are not written, so a fresh key has an encoding of zero
// bytes, and the base64 of no bytes is the empty text.
TEST(ProtoBaseTest, AllDefaultMessageEncodesToNothing) {
  const CryptoKey key;
  EXPECT_TRUE(ProtoBase::GetByteArray(key).empty());
  EXPECT_EQ(ProtoBase::GetBase64String(key), "");
  EXPECT_EQ(ProtoBase::GetBase64Safe(key), "");
}

TEST(ProtoBaseTest, Base64FormsOfAnEncoding) {
  // Tag 12 is field 2, length-delimited, here with two content bytes. The final FF is chosen
  // because its top six bits are 63, which standard base64 writes as '/' and the URL-safe form as
  // '_'.
  const auto viaBytes = Create<TypedMessage>(Hex("12 02 FB FF"));
  EXPECT_EQ(ProtoBase::GetBase64String(viaBytes), "EgL7/w==");
  EXPECT_EQ(ProtoBase::GetBase64Safe(viaBytes), "EgL7_w==");
}

// None means an empty optional, while DefaultMessage means a message that is present but equal to
// a freshly constructed one. The generic factories and the types' own factories differ on exactly
// this point for empty bytes.
enum class Expect { None, DefaultMessage, Message, FormatError, ParseError };

struct CreateCase {
  std::string name;
  // Deferred, so that an exception is raised inside EXPECT_THROW and not while the table is being
  // built. A factory that returns a plain message also fits, since its result converts to the
  // optional.
  std::function<std::optional<CryptoHash>()> create;
  Expect expect;
};

TEST(ProtoBaseTest, CreateTellsNoMessageFromEmptyMessageFromError) {
  const std::string encoded = ProtoBase::GetByteString(Sha3Hash());
  const std::string base64 = ProtoBase::GetBase64String(Sha3Hash());
  const Bytes empty;
  // The lambdas capture by reference, so the locals above must outlive the table. Among the
  // malformed inputs, "12 20 AB" announces 32 content bytes but carries one, "08" is a tag without
  // a value, "AA==" decodes to a single zero byte, and 0C is an end-group tag for field 1 with no
  // group open.
  const std::vector<CreateCase> cases = {
      {"generic from empty bytes", [&] { return ProtoBase::Create<CryptoHash>(empty); }, Expect::None},
      {"generic from empty byte string", [&] { return ProtoBase::CreateFromByteString<CryptoHash>(""); },
       Expect::None},
      {"generic from empty text", [&] { return ProtoBase::CreateFromBase64<CryptoHash>(""); }, Expect::None},
      {"generic from blank text", [&] { return ProtoBase::CreateFromBase64<CryptoHash>(" \t\n"); },
       Expect::None},
      {"own from empty bytes", [&] { return Create<CryptoHash>(empty); }, Expect::DefaultMessage},
      {"own from empty byte string", [&] { return CreateFromByteString<CryptoHash>(""); },
       Expect::DefaultMessage},
      {"own from blank text", [&] { return CreateFromBase64<CryptoHash>("   "); }, Expect::None},
      {"own from bytes", [&] { return Create<CryptoHash>(AsBytes(encoded)); }, Expect::Message},
      {"generic from bytes", [&] { return ProtoBase::Create<CryptoHash>(AsBytes(encoded)); },
       Expect::Message},
      {"own from base64", [&] { return CreateFromBase64<CryptoHash>(base64); }, Expect::Message},
      {"generic from base64", [&] { return ProtoBase::CreateFromBase64<CryptoHash>(base64); },
       Expect::Message},
      {"url-safe text", [&] { return CreateFromBase64<CryptoHash>("-_8="); }, Expect::FormatError},
      {"generic url-safe text", [&] { return ProtoBase::CreateFromBase64<CryptoHash>("-_8="); },
       Expect::FormatError},
      {"truncated bytes", [&] { return Create<CryptoHash>(Hex("12 20 AB")); }, Expect::ParseError},
      {"generic truncated", [&] { return ProtoBase::Create<CryptoHash>(Hex("08")); }, Expect::ParseError},
      {"tag zero", [&] { return CreateFromBase64<CryptoHash>("AA=="); }, Expect::ParseError},
      {"bytes after a zero tag", [&] { return Create<CryptoHash>(Hex("00 08 01")); }, Expect::ParseError},
      {"stray end-group tag", [&] { return Create<CryptoHash>(Hex("08 01 0C 08 02")); }, Expect::ParseError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.expect) {
      case Expect::None:
        EXPECT_FALSE(c.create().has_value());
        break;
      case Expect::DefaultMessage: {
        const auto message = c.create();
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(ProtoBase::Equals(*message, CryptoHash()));
        break;
      }
      case Expect::Message: {
        const auto message = c.create();
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(ProtoBase::Equals(*message, Sha3Hash()));
        break;
      }
      case Expect::FormatError:
        EXPECT_THROW(c.create(), FormatError);
        break;
      case Expect::ParseError:
        EXPECT_THROW(c.create(), ParseError);
        break;
    }
  }
}

TEST(ProtoBaseTest, UnknownFieldsSurviveAndTakePartInEquality) {
  const Bytes known = ProtoBase::GetByteArray(Sha3Hash());
  // Field 9 as a varint, then field 1 again with the length-delimited wire type: both unknown to CryptoHash.
  const Bytes unknown = Hex("48 07 0A 01 00");
  // The unknown fields are put first on purpose: encoding the record again must move them behind
  // the known ones, which shows that equality does not depend on where they stood in the input.
  const auto parsed = Create<CryptoHash>(Concat({unknown, known}));

  EXPECT_EQ(parsed.hash_algo(), HASH_ALGO_SHA3X256);
  EXPECT_EQ(ProtoBase::GetByteArray(parsed), Concat({known, unknown}));
  EXPECT_FALSE(ProtoBase::Equals(parsed, Sha3Hash()));
  EXPECT_TRUE(ProtoBase::Equals(parsed, Create<CryptoHash>(Concat({known, unknown}))));
  // IsEqualHash still matches although Equals does not, so the two comparisons are not
  // interchangeable once a record carries unknown fields.
  EXPECT_TRUE(Records::CryptoHash::IsEqualHash(parsed, Sha3Hash()));
}

// 0A is field 1 with the length-delimited wire type, whereas hash_algo is field 1 as a varint (tag
// 08). The parser does not fail: it keeps the entry as an unknown field and writes it back
// unchanged.
TEST(ProtoBaseTest, KnownFieldWithWrongWireTypeStaysAtDefault) {
  const auto parsed = Create<CryptoHash>(Hex("0A 01 00"));
  EXPECT_EQ(parsed.hash_algo(), HASH_ALGO_UNSPECIFIED);
  EXPECT_EQ(ProtoBase::GetByteArray(parsed), Hex("0A 01 00"));
}

TEST(ProtoBaseTest, ParsingMergesRepeatedEntriesOfOneMessageField) {
  // Two entries of CryptoKeyPair.public_key: the second's algorithm joins the first's type.
  const auto pair = Create<CryptoKeyPair>(Hex("0A 02 10 03 0A 02 08 01"));
  EXPECT_EQ(pair.public_key().key_algo(), KEY_ALGO_ECC);
  EXPECT_EQ(pair.public_key().key_type(), KEY_TYPE_PUBLIC);
}

TEST(ProtoBaseTest, MergeKeepsValuesThatTheOtherLeavesEmptyAndAppendsLists) {
  TypedMessage target = Records::TypedMessage::Create("kept", Bytes{0x01});
  // The empty message type is absent from the encoding, so there is nothing to overwrite "kept"
  // with. A merge therefore cannot clear a scalar back to its default.
  ProtoBase::MergeFrom(target, ProtoBase::GetByteArray(Records::TypedMessage::Create("", Bytes{0x02})));
  EXPECT_EQ(target.message_type(), "kept");
  EXPECT_EQ(target.message_bytes(), "\x02");

  CryptoKey two;
  two.add_key_usage(KeyUsage(1));
  two.add_key_usage(KeyUsage(2));
  CryptoKey three;
  for (int usage : {3, 4, 5}) three.add_key_usage(KeyUsage(usage));
  ProtoBase::MergeFrom(two, ProtoBase::GetByteArray(three));
  // Two usages plus three appended make five, so index 4 below is the last value of the merged-in
  // list.
  ASSERT_EQ(two.key_usage_size(), 5);
  EXPECT_EQ(two.key_usage(4), 5);

  CryptoKeyPair pair;
  CryptoKeyPair other;
  *other.mutable_private_key() = Records::CryptoKey::CreateAes(Bytes{0x09});
  // The private key is unset in the target, so merging has to create the nested message first.
  ProtoBase::MergeFrom(pair, ProtoBase::GetByteArray(other));
  EXPECT_TRUE(ProtoBase::Equals(pair, other));
}

TEST(ProtoBaseTest, SetButEmptyMessageFieldIsWrittenAndDiffersFromUnset) {
  CryptoKeyPair withEmpty;
  // Calling the mutable accessor is enough to mark a message field as set, even when nothing is
  // written to it. It is then encoded as its tag and a zero length, 0A 00.
  withEmpty.mutable_public_key();
  EXPECT_EQ(ProtoBase::GetByteArray(withEmpty), Hex("0A 00"));
  EXPECT_FALSE(ProtoBase::Equals(withEmpty, CryptoKeyPair()));
}

TEST(ProtoBaseTest, EqualityComparesTypeAndContent) {
  const auto a = Records::TypedMessage::Create("abc", Bytes{0x01});
  // Copying a message copies its contents, so the edit below must leave the first record at "abc".
  auto copy = a;
  EXPECT_TRUE(ProtoBase::Equals(a, copy));
  copy.set_message_type("abd");
  EXPECT_FALSE(ProtoBase::Equals(a, copy));
  EXPECT_EQ(a.message_type(), "abc");
  // Same bytes, different record types.
  EXPECT_FALSE(ProtoBase::Equals(Create<CryptoHash>(Hex("08 01")), Create<CryptoHmac>(Hex("08 01"))));
}

// Keeps the results of a comparison rather than the messages, so that cases over different record
// types fit in one table.
struct Compared {
  bool equal;
  std::size_t firstHash;
  std::size_t secondHash;
};

template <Message T>
Compared Compare(const T& first, const T& second) {
  return {ProtoBase::Equals(first, second), ProtoBase::GetHashCode(first), ProtoBase::GetHashCode(second)};
}

// Decodes both inputs as the same type, so differing bytes can be tested for whether they describe
// the same record.
template <Message T>
Compared CompareDecoded(const char* firstHex, const char* secondHex) {
  return Compare(Create<T>(Hex(firstHex)), Create<T>(Hex(secondHex)));
}

TEST(ProtoBaseTest, HashAgreesWithEquality) {
  const auto typed = Records::TypedMessage::Create("abc", Bytes{0x01, 0x02});
  CryptoKeyPair withEmpty;
  withEmpty.mutable_public_key();
  struct Case {
    const char* name;
    Compared compared;
    bool equal;
  };
  // In the packed case, tag 22 is field 4 with a length and both values inside, while tag 20 is
  // field 4 as one varint per value. Both decode to the list 1, 2. Order within a repeated field
  // counts, so 2, 1 is a different record.
  const std::vector<Case> cases = {
      {"a copy", Compare(typed, TypedMessage(typed)), true},
      {"decoded from its own encoding", Compare(typed, Create<TypedMessage>(ProtoBase::GetByteArray(typed))),
       true},
      // Different input bytes, one record: the hash follows the record, not the bytes it was read from.
      {"usages read packed and unpacked", CompareDecoded<CryptoKey>("22 02 01 02", "20 01 20 02"), true},
      {"the same unknown field", CompareDecoded<CryptoHash>("08 D2 01 48 07", "08 D2 01 48 07"), true},
      {"an unknown field more", CompareDecoded<CryptoHash>("08 D2 01 48 07", "08 D2 01"), false},
      {"another text", Compare(typed, Records::TypedMessage::Create("abd", Bytes{0x01, 0x02})), false},
      {"usages in another order", CompareDecoded<CryptoKey>("22 02 01 02", "22 02 02 01"), false},
      {"a set but empty field against an unset one", Compare(withEmpty, CryptoKeyPair()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.compared.equal, c.equal) << c.name;
    if (c.equal) {
      EXPECT_EQ(c.compared.firstHash, c.compared.secondHash) << c.name;
    } else {
      // GetHashCode promises equal hashes for equal records, not distinct hashes for distinct
      // ones; this holds for the fixed inputs above and is no general rule.
      EXPECT_NE(c.compared.firstHash, c.compared.secondHash) << c.name;
    }
  }
}

TEST(ProtoBaseTest, DataTypeTagsAndTypesWithoutOne) {
  EXPECT_EQ(ProtoBase::GetDataType(CryptoKey()), DATA_TYPE_CRYPTO_KEY);
  EXPECT_EQ(ProtoBase::GetDataType(CryptoKeyPair()), DATA_TYPE_CRYPTO_KEY_PAIR);
  EXPECT_EQ(ProtoBase::GetDataType(CryptoHash()), DATA_TYPE_CRYPTO_HASH);
  EXPECT_EQ(ProtoBase::GetDataType(CryptoHmac()), DATA_TYPE_CRYPTO_HMAC);
  // Asking for a missing tag compiles and fails at run time. TypedData::Create reports it with the
  // same error.
  EXPECT_THROW(ProtoBase::GetDataType(StringObject()), NotImplementedError);
  EXPECT_THROW(Records::TypedData::Create(EccPublicKey()), NotImplementedError);
}

TEST(ProtoBaseTest, TimestampOfUtcInstant) {
  using namespace std::chrono;
  const auto stamp = ProtoBase::GetTimestamp(system_clock::time_point(milliseconds(1500)));
  EXPECT_EQ(stamp.seconds(), 1);
  EXPECT_EQ(stamp.nanos(), 500'000'000);
  // An instant before the epoch rounds down to the earlier second and counts nanoseconds forward
  // from there: -2 s + 0.5 s = -1.5 s.
  const auto before = ProtoBase::GetTimestamp(system_clock::time_point(milliseconds(-1500)));
  EXPECT_EQ(before.seconds(), -2);
  EXPECT_EQ(before.nanos(), 500'000'000);
}

TEST(ProtoBaseTest, EnumValuesWithoutMemberPrintAsNumbers) {
  EXPECT_EQ(EnumText(KEY_ALGO_ECC), "KEY_ALGO_ECC");
  EXPECT_EQ(EnumText(KeyAlgo(99)), "99");
  // 63 hex is 99, a number without a member. The field keeps it as it is, so a value this build
  // does not know survives decoding and encoding.
  auto key = Create<CryptoKey>(Hex("08 63"));
  EXPECT_EQ(key.key_algo(), 99);
  EXPECT_EQ(ProtoBase::GetByteArray(key), Hex("08 63"));
}

TEST(ProtoBaseTest, DiagnosticTextNamesTheFields) {
  // Looks just for the field's value, since the exact layout of the diagnostic text is not
  // something to rely on.
  EXPECT_NE(ProtoBase::ToString(Records::TypedMessage::Create("abc", Bytes{})).find("abc"),
            std::string::npos);
}

TEST(ProtoBaseJsonTest, MessageIsOneBase64StringAndNoneIsNull) {
  // The conversion goes through the adl_serializer specialisation for optional messages, so
  // ProtoBaseJson.h must be included wherever such a value is turned into JSON.
  nlohmann::json json = std::optional<CryptoHash>(Sha3Hash());
  EXPECT_EQ(json, ProtoBase::GetBase64String(Sha3Hash()));
  const auto back = json.get<std::optional<CryptoHash>>();
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*back, Sha3Hash()));

  nlohmann::json none = std::optional<CryptoHash>();
  EXPECT_TRUE(none.is_null());
  EXPECT_FALSE(none.get<std::optional<CryptoHash>>().has_value());
}

TEST(ProtoBaseJsonTest, ReadingRules) {
  EXPECT_FALSE(nlohmann::json("").get<std::optional<CryptoHash>>().has_value());
  EXPECT_FALSE(nlohmann::json("  ").get<std::optional<CryptoHash>>().has_value());
  // Read lets null through and then asks the JSON library for a string, so it is the library that
  // rejects numbers and objects, before any base64 decoding.
  EXPECT_THROW(nlohmann::json(12).get<std::optional<CryptoHash>>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json::object().get<std::optional<CryptoHash>>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json("not base64!").get<std::optional<CryptoHash>>(), FormatError);
}

}  // namespace
}  // namespace Vorkel::Common::Proto
