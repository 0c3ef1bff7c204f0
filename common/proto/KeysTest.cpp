/*
 * Tests the key records from the integer form of EC coordinates up to hybrid pairs and typed data.
 * The sample key functions supply fixed EC keys to most of the tests, which wrap them, convert
 * them back and compare whole records. Much of the rest pins down which error comes first when
 * labels and bytes are both wrong, because callers can tell ParseError from ApplicationError. Some
 * tests also fix the exact wire bytes, so a change in encoding shows up here.
 */
#include "common/proto/Keys.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Concat;
using Testing::Hex;
using Testing::Repeat;

// The two coordinates cover both integer forms: 0x81 has its top bit set, so x gains a leading
// zero byte and takes 33 bytes, while y starts with 0x12 and stays at 32.
EccPublicKey SamplePublicKey() {
  EccPublicKey key;
  key.set_xq(std::string(AsStringView(EcInteger::ToCanonical(Repeat(0x81, 32)))));
  key.set_yq(std::string(AsStringView(EcInteger::ToCanonical(Repeat(0x12, 32)))));
  key.set_ecc_curve(ECC_CURVE_P256);
  return key;
}

EccPrivateKey SamplePrivateKey() {
  EccPrivateKey key;
  key.set_d(std::string(AsStringView(EcInteger::ToCanonical(Repeat(0x21, 32)))));
  key.set_ecc_curve(ECC_CURVE_P256);
  return key;
}

// An unsigned big-endian value and the shortest signed form expected for it.
struct IntegerCase {
  Bytes magnitude;
  Bytes canonical;
};

// Leading zero bytes are dropped, but one is kept or added when the next byte is 0x80 or more,
// since the value would otherwise read as negative. Thus 00 00 01 becomes 01, 80 01... becomes 00
// 80 01..., and zero itself keeps a single 00 byte.
TEST(EcIntegerTest, MinimalTwosComplementForm) {
  const std::vector<IntegerCase> cases = {
      {Repeat(0x00, 32), Hex("00")},
      {Hex("00 00 01"), Hex("01")},
      {Concat({{0x80}, Repeat(0x01, 31)}), Concat({{0x00, 0x80}, Repeat(0x01, 31)})},
      {Concat({{0x7F}, Repeat(0x01, 31)}), Concat({{0x7F}, Repeat(0x01, 31)})},
      // Below 2^248 with the top remaining byte >= 0x80: a zero byte and 31 value bytes.
      {Concat({{0x00, 0x90}, Repeat(0x01, 30)}), Concat({{0x00, 0x90}, Repeat(0x01, 30)})},
      {Concat({{0x00, 0x00, 0x10}, Repeat(0x01, 29)}), Concat({{0x10}, Repeat(0x01, 29)})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EcInteger::ToCanonical(c.magnitude), c.canonical);
    // Widening pads short forms, such as 01, with zeros and drops the sign byte of the 33-byte
    // form, so each case ends at 32 bytes.
    EXPECT_EQ(EcInteger::ToFixedWidth(c.canonical, 32).size(), 32u);
    EXPECT_EQ(EcInteger::ToCanonical(EcInteger::ToFixedWidth(c.canonical, 32)), c.canonical);
  }
  // Here the 33rd byte is 0x01, not a zero that can be dropped, so the value does not fit.
  EXPECT_THROW(EcInteger::ToFixedWidth(Repeat(0x01, 33), 32), ApplicationError);
}

TEST(KeysTest, CanonicalKeysRoundTripThroughCryptoKey) {
  const auto key = Records::CryptoKey::FromCanonicalKey(SamplePublicKey());
  EXPECT_EQ(key.key_algo(), KEY_ALGO_ECC);
  EXPECT_EQ(key.key_type(), KEY_TYPE_PUBLIC);
  EXPECT_TRUE(ProtoBase::Equals(Records::CryptoKey::ToEccPublicKey(key), SamplePublicKey()));

  // The labels come from the C++ type of the record, so even an empty one is marked as a public
  // key.
  const auto empty = Records::CryptoKey::FromCanonicalKey(EccPublicKey());
  EXPECT_EQ(empty.key_type(), KEY_TYPE_PUBLIC);
  EXPECT_TRUE(empty.key_bytes().empty());

  const auto pair = Records::CryptoKeyPair::Create(SamplePublicKey(), SamplePrivateKey());
  const auto eccPair = Records::CryptoKeyPair::ToEccKeyPair(pair);
  EXPECT_TRUE(ProtoBase::Equals(eccPair.private_key(), SamplePrivateKey()));
  EXPECT_TRUE(ProtoBase::Equals(eccPair.public_key(), SamplePublicKey()));
  // Closes the circle: the EC pair taken from the generic pair builds the same generic pair again.
  EXPECT_TRUE(ProtoBase::Equals(Records::CryptoKeyPair::Create(eccPair), pair));
}

// A missing private half must stay unset, not turn into an empty private key.
TEST(KeysTest, PublicOnlyPairGivesPublicOnlyEcPair) {
  CryptoKeyPair pair;
  *pair.mutable_public_key() = Records::CryptoKey::FromCanonicalKey(SamplePublicKey());
  const auto eccPair = Records::CryptoKeyPair::ToEccKeyPair(pair);
  EXPECT_TRUE(eccPair.has_public_key());
  EXPECT_FALSE(eccPair.has_private_key());
}

TEST(KeysTest, UnpackedUsagesReadAsPacked) {
  // 0x20 is field 4 as a single varint, given twice with the values 1 and 2. Writing gives 0x22,
  // field 4 as a length-delimited block, then length 2 and both values.
  const auto key = Create<CryptoKey>(Hex("20 01 20 02"));
  ASSERT_EQ(key.key_usage_size(), 2);
  EXPECT_EQ(ProtoBase::GetByteArray(key), Hex("22 02 01 02"));
}

TEST(KeysTest, UncheckedCanonicalCreateReadsAnyBytes) {
  // A public key's bytes read as a private key: x lands in d, the rest become unknown fields.
  const auto asPrivate =
      Records::EccPrivateKey::Create(Records::CryptoKey::FromCanonicalKey(SamplePublicKey()));
  EXPECT_EQ(asPrivate.d(), SamplePublicKey().xq());
  // The source key has its curve set to P-256, but that field is among those the private record
  // does not recognize.
  EXPECT_EQ(asPrivate.ecc_curve(), ECC_CURVE_UNSPECIFIED);
  // Unknown fields are kept and written out again, so the misread record still serializes to the
  // original bytes.
  EXPECT_EQ(ProtoBase::GetByteString(asPrivate), ProtoBase::GetByteString(SamplePublicKey()));
}

// The outcome a conversion must have: success, ParseError or ApplicationError.
enum class Fails { No, Parse, Application };

// The message part is looked at only in the ApplicationError cases; the others leave it empty.
struct ConversionCase {
  std::string name;
  std::function<void()> convert;
  Fails fails;
  std::string messagePart;
};

TEST(KeysTest, ConversionsCheckInTheirOwnOrder) {
  const auto ecPublic = Records::CryptoKey::FromCanonicalKey(SamplePublicKey());
  const auto ecPrivate = Records::CryptoKey::FromCanonicalKey(SamplePrivateKey());
  // 0A opens a length-delimited field 1, and FF announces a further length byte that never comes,
  // so parsing fails. The labels are wrong for both families too, so the error type reveals which
  // check ran first: ParseError from the EC conversion, ApplicationError from the hybrid one.
  const auto garbage = Records::CryptoKey::CreateWith(Hex("0A FF"), KEY_ALGO_AES, KEY_TYPE_SYMMETRIC);
  // Only the EC half is given; a hybrid record without its ML-KEM half still converts.
  const auto hybridPublic = Records::CryptoKey::CreateWith(
      Records::HybridEcMlKemPublicKey::CreateWith(ecPublic, {}), KEY_ALGO_HYBRID_EC_ML_KEM, KEY_TYPE_PUBLIC);
  const auto hybridPrivate =
      Records::CryptoKey::CreateWith(Bytes{}, KEY_ALGO_HYBRID_EC_ML_KEM, KEY_TYPE_PRIVATE);
  // Correct public hybrid labels let these bytes through the label checks, so the parse step is
  // reached and fails.
  const auto hybridGarbage =
      Records::CryptoKey::CreateWith(Hex("0A FF"), KEY_ALGO_HYBRID_EC_ML_KEM, KEY_TYPE_PUBLIC);
  // The bytes remain a valid EC public key, so only the algorithm label can cause the failure.
  auto wrongAlgo = ecPublic;
  wrongAlgo.set_key_algo(KEY_ALGO_AES);

  using K = Records::CryptoKey;
  const std::vector<ConversionCase> cases = {
      {"ec public", [&] { K::ToEccPublicKey(ecPublic); }, Fails::No, ""},
      {"ec private", [&] { K::ToEccPrivateKey(ecPrivate); }, Fails::No, ""},
      // The EC conversions parse before they check, so bad bytes fail as a parse error whatever the labels
      // say.
      {"ec of unparsable bytes", [&] { K::ToEccPublicKey(garbage); }, Fails::Parse, ""},
      {"ec with wrong algorithm", [&] { K::ToEccPublicKey(wrongAlgo); }, Fails::Application, "KEY_ALGO_AES"},
      {"ec public of a private key", [&] { K::ToEccPublicKey(ecPrivate); }, Fails::Application,
       "KEY_TYPE_PRIVATE"},
      {"ec private of a public key", [&] { K::ToEccPrivateKey(ecPublic); }, Fails::Application,
       "KEY_TYPE_PUBLIC"},
      {"hybrid public", [&] { K::ToHybridEcMlKemPublicKey(hybridPublic); }, Fails::No, ""},
      {"hybrid private of empty bytes", [&] { K::ToHybridEcMlKemPrivateKey(hybridPrivate); }, Fails::No, ""},
      // The hybrid conversions check before they parse.
      {"hybrid of an ec key", [&] { K::ToHybridEcMlKemPublicKey(garbage); }, Fails::Application,
       "KEY_ALGO_AES"},
      {"hybrid public of a private key", [&] { K::ToHybridEcMlKemPublicKey(hybridPrivate); },
       Fails::Application, "KEY_TYPE_PRIVATE"},
      {"hybrid private of a public key", [&] { K::ToHybridEcMlKemPrivateKey(hybridGarbage); },
       Fails::Application, "KEY_TYPE_PUBLIC"},
      {"hybrid of unparsable bytes", [&] { K::ToHybridEcMlKemPublicKey(hybridGarbage); }, Fails::Parse, ""},
  };
  for (const auto& c : cases) {
    // Adds the case name to failures, which would otherwise all point at the same lines.
    SCOPED_TRACE(c.name);
    switch (c.fails) {
      case Fails::No:
        EXPECT_NO_THROW(c.convert());
        break;
      case Fails::Parse:
        EXPECT_THROW(c.convert(), ParseError);
        break;
      case Fails::Application:
        // Caught by hand because the message is inspected as well; an exception of another type
        // leaves the test and is reported as a failure.
        try {
          c.convert();
          ADD_FAILURE() << "no error";
        } catch (const ApplicationError& e) {
          // The part sought is the label found on the key, not the one required, so the message
          // must name the actual mismatch.
          EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
        break;
    }
  }
}

TEST(KeysTest, HybridPairFromEcAndMlKemPairs) {
  const auto ecPair = Records::CryptoKeyPair::Create(SamplePublicKey(), SamplePrivateKey());
  // The ML-KEM keys are filler bytes, which is enough because building the hybrid pair only wraps
  // them. Different fill values make a swap of the public and private halves visible.
  CryptoKeyPair mlKemPair;
  *mlKemPair.mutable_public_key() =
      Records::CryptoKey::CreateWith(Repeat(1, 1184), KEY_ALGO_ML_KEM, KEY_TYPE_PUBLIC);
  *mlKemPair.mutable_private_key() =
      Records::CryptoKey::CreateWith(Repeat(2, 2400), KEY_ALGO_ML_KEM, KEY_TYPE_PRIVATE);

  const auto hybrid = Records::CryptoKeyPair::CreateWith(ecPair, mlKemPair);
  EXPECT_EQ(hybrid.public_key().key_algo(), KEY_ALGO_HYBRID_EC_ML_KEM);
  EXPECT_EQ(hybrid.public_key().key_type(), KEY_TYPE_PUBLIC);
  EXPECT_EQ(hybrid.private_key().key_algo(), KEY_ALGO_HYBRID_EC_ML_KEM);
  EXPECT_EQ(hybrid.private_key().key_type(), KEY_TYPE_PRIVATE);

  // The halves are complete CryptoKey records inside the hybrid one, so the comparison covers
  // their own labels as well as their bytes.
  const auto publicHalves = Records::CryptoKey::ToHybridEcMlKemPublicKey(hybrid.public_key());
  EXPECT_TRUE(ProtoBase::Equals(publicHalves.ecc_public_key(), ecPair.public_key()));
  EXPECT_TRUE(ProtoBase::Equals(publicHalves.ml_kem_public_key(), mlKemPair.public_key()));
  const auto privateHalves = Records::CryptoKey::ToHybridEcMlKemPrivateKey(hybrid.private_key());
  EXPECT_TRUE(ProtoBase::Equals(privateHalves.ecc_private_key(), ecPair.private_key()));
  EXPECT_TRUE(ProtoBase::Equals(privateHalves.ml_kem_private_key(), mlKemPair.private_key()));
}

TEST(KeysTest, TypedDataAccessorsCheckTheTag) {
  const auto key = Records::CryptoKey::CreateAes(Repeat(7, 32));
  const auto typed = Records::TypedData::Create(key);
  EXPECT_EQ(typed.data_type(), DATA_TYPE_CRYPTO_KEY);
  EXPECT_EQ(typed.data_bytes(), ProtoBase::GetByteString(key));
  EXPECT_TRUE(ProtoBase::Equals(Records::TypedData::AsCryptoKey(typed), key));

  try {
    Records::TypedData::AsCryptoKeyPair(typed);
    ADD_FAILURE() << "no error";
  } catch (const ApplicationError& e) {
    EXPECT_NE(std::string(e.what()).find("DATA_TYPE_CRYPTO_KEY"), std::string::npos);
  }

  // The value 42 has no name in the enum, so the message must show the number. No data bytes are
  // set, and empty data would parse, so the tag alone causes the error.
  TypedData unknownTag;
  unknownTag.set_data_type(DataType(42));
  try {
    Records::TypedData::AsCryptoKey(unknownTag);
    ADD_FAILURE() << "no error";
  } catch (const ApplicationError& e) {
    EXPECT_NE(std::string(e.what()).find("42"), std::string::npos);
  }

  // With the right tag, empty data is valid and reads as a default key.
  TypedData emptyKey;
  emptyKey.set_data_type(DATA_TYPE_CRYPTO_KEY);
  EXPECT_TRUE(ProtoBase::Equals(Records::TypedData::AsCryptoKey(emptyKey), CryptoKey()));

  TypedData brokenKey;
  brokenKey.set_data_type(DATA_TYPE_CRYPTO_KEY);
  brokenKey.set_data_bytes("\x0A\xFF");
  EXPECT_THROW(Records::TypedData::AsCryptoKey(brokenKey), ParseError);
}

TEST(KeysTest, ExplainNamesSizeAndAlgorithmButNotTheKey) {
  // The key consists of a printable letter, so key bytes copied into the text would show up as a
  // run of S.
  const auto text = Records::CryptoKey::Explain(Records::CryptoKey::CreateAes(Bytes(32, 'S')));
  EXPECT_NE(text.find("32"), std::string::npos);
  EXPECT_NE(text.find("KEY_ALGO_AES"), std::string::npos);
  EXPECT_EQ(text.find("SSSS"), std::string::npos);
}

}  // namespace
}  // namespace Vorkel::Common::Proto
