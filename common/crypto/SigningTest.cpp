/*
 * Checks signing and verification against each other and against signatures recorded in a file.
 * The helpers take the r and s of a signature out and put changed ones back, so that a test can
 * spoil one part and see how verification answers: values that do not fit give false, while keys
 * and records that cannot be used throw. Each signature has a new nonce, so statements about the
 * form of r and s are tested over many signatures.
 */
#include "common/crypto/Signing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "common/crypto/Hashes.h"
#include "common/crypto/KeyExtensions.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/P256TestValues.h"
#include "common/crypto/testdata/VectorGroup.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::ToBytes;

// Sign and VerifyHashSig take CryptoKey records, so the generated pair is converted to that form
// first.
Proto::CryptoKeyPair NewPair() { return Proto::Records::CryptoKeyPair::Create(GetRandomEccKeyPair()); }

Proto::SigEcDsa EcDsaOf(const Proto::HashSig& hashSig) {
  return Proto::CreateFromByteString<Proto::SigEcDsa>(hashSig.sig().sig_bytes());
}

// Takes the signature by value, so the caller's stays intact and can be the source of several
// changed ones. The type and the hash record are kept.
Proto::HashSig WithEcDsa(Proto::HashSig hashSig, const Proto::SigEcDsa& ecDsa) {
  hashSig.mutable_sig()->set_sig_bytes(Proto::ProtoBase::GetByteString(ecDsa));
  return hashSig;
}

class SigningTest : public ::testing::Test {
 protected:
  // Made anew for each test along with the fixture, so the tests run with different random keys.
  const Proto::CryptoKeyPair pair_ = NewPair();
  const Bytes data_ = ToBytes("the statement to sign");
};

TEST_F(SigningTest, SignaturesAreRandomAndVerify) {
  const auto first = Sign(data_, pair_.private_key());
  const auto second = Sign(data_, pair_.private_key());
  // The same data gives the same hash record. Equal r and s on top of that would mean a repeated
  // nonce, and a nonce reused for different data gives away the private key.
  EXPECT_EQ(first.crypto_hash_bytes(), second.crypto_hash_bytes());
  EXPECT_NE(first.sig().sig_bytes(), second.sig().sig_bytes());
  EXPECT_TRUE(VerifyHashSig(data_, first, pair_.public_key()));
  EXPECT_TRUE(VerifyHashSig(data_, second, pair_.public_key()));
  EXPECT_EQ(first.sig().sig_type(), Proto::SIG_TYPE_EC_DSA);
}

TEST_F(SigningTest, SignedHashRecordIsSha3x512Encoding) {
  const auto hashSig = Sign(data_, pair_.private_key());
  const Bytes hashBytes = ToBytes(hashSig.crypto_hash_bytes());
  // Five leading bytes and the 64 bytes of a SHA3-512 hash make 69. This is an ASSERT because the
  // next check reads the first five bytes.
  ASSERT_EQ(hashBytes.size(), 69u);
  EXPECT_EQ(Bytes(hashBytes.begin(), hashBytes.begin() + 5), Hex("08 C0 02 12 40"));
  EXPECT_EQ(hashSig.crypto_hash_bytes(), Proto::ProtoBase::GetByteString(GetHash(data_)));
}

TEST_F(SigningTest, IntegersAreMinimalTwosComplement) {
  // About half of all values have their top bit set and need the extra byte. Sixteen signatures
  // give 32 values, so both branches below are almost certain to be met.
  for (int i = 0; i < 16; ++i) {
    const auto ecDsa = EcDsaOf(Sign(data_, pair_.private_key()));
    for (const std::string& value : {ecDsa.r(), ecDsa.s()}) {
      ASSERT_FALSE(value.empty());
      // A leading zero byte is there only to keep a set top bit from reading as negative; a value below
      // 2^248 can have one at 32 bytes as well as at 33.
      EXPECT_LE(value.size(), 33u);
      const auto first = static_cast<uint8_t>(value[0]);
      if (first == 0x00) {
        // A lone zero byte would be the number 0, which neither r nor s can be. The byte after the
        // zero must have its top bit set: 00 80 is minimal, 00 7F is not.
        ASSERT_GE(value.size(), 2u);
        EXPECT_GE(static_cast<uint8_t>(value[1]), 0x80);
      } else {
        EXPECT_LT(first, 0x80);
        EXPECT_LE(value.size(), 32u);
      }
    }
  }
}

TEST_F(SigningTest, ChangedDataSignatureOrKeyFails) {
  const auto hashSig = Sign(data_, pair_.private_key());
  // Only the last letter differs, so this fails at the hash comparison. The foreign key on the
  // next line passes that comparison and fails in the ECDSA check.
  EXPECT_FALSE(VerifyHashSig(ToBytes("the statement to sigN"), hashSig, pair_.public_key()));
  EXPECT_FALSE(VerifyHashSig(data_, hashSig, NewPair().public_key()));

  auto ecDsa = EcDsaOf(hashSig);
  auto changedR = ecDsa;
  // Flipping the lowest bit moves the number by one and keeps its length, so the record still
  // decodes and only the signature is wrong.
  changedR.mutable_r()->back() ^= 0x01;
  EXPECT_FALSE(VerifyHashSig(data_, WithEcDsa(hashSig, changedR), pair_.public_key()));
  auto changedS = ecDsa;
  changedS.mutable_s()->back() ^= 0x01;
  EXPECT_FALSE(VerifyHashSig(data_, WithEcDsa(hashSig, changedS), pair_.public_key()));
}

TEST_F(SigningTest, ComponentsOutOfRangeAreRefused) {
  const auto hashSig = Sign(data_, pair_.private_key());
  const auto ecDsa = EcDsaOf(hashSig);
  // The order goes in without a zero byte in front; r and s are read as unsigned, so a set top bit
  // does not make it negative.
  const std::string order(reinterpret_cast<const char*>(Testing::P256::kOrder.data()), 32);
  // s + n reduces to s modulo n; a verifier that reduced before checking the range would accept it.
  auto sPlusOrder = [&] {
    Bytes s(ecDsa.s().begin(), ecDsa.s().end());
    // s + n can come close to 2n, which does not fit in 32 bytes, so both numbers are widened to
    // 33 before the addition.
    Bytes wide = Proto::EcInteger::ToFixedWidth(s, 33);
    const Bytes n = Proto::EcInteger::ToFixedWidth(Testing::P256::kOrder, 33);
    int carry = 0;
    // Adds from the last byte, the least significant, to the first: F0 + 20 is 110 in hexadecimal,
    // which leaves 10 in place and carries 1.
    for (int i = 32; i >= 0; --i) {
      const int sum = wide[i] + n[i] + carry;
      wide[i] = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
    return std::string(wide.begin(), wide.end());
  }();
  struct Case {
    const char* name;
    std::string r;
    std::string s;
  };
  // Each row spoils one component and keeps the other genuine, so the refusal can only come from
  // the spoilt one. Empty bytes read as 0 and are expected to give false, not an exception.
  const std::vector<Case> cases = {
      {"empty r", "", ecDsa.s()},  {"empty s", ecDsa.r(), ""},  {"zero r", std::string(1, '\0'), ecDsa.s()},
      {"r = n", order, ecDsa.s()}, {"s = n", ecDsa.r(), order}, {"s + n", ecDsa.r(), sPlusOrder},
  };
  for (const auto& c : cases) {
    Proto::SigEcDsa changed;
    changed.set_r(c.r);
    changed.set_s(c.s);
    EXPECT_FALSE(VerifyHashSig(data_, WithEcDsa(hashSig, changed), pair_.public_key())) << c.name;
  }
}

TEST_F(SigningTest, LeadingZeroOfRDoesNotMatter) {
  // Whether r has a zero byte to lose is left to chance, and 64 rounds make it almost certain that
  // both branches run.
  for (int i = 0; i < 64; ++i) {
    const auto hashSig = Sign(data_, pair_.private_key());
    auto ecDsa = EcDsaOf(hashSig);
    const std::string r = ecDsa.r();
    // On P-256 r is below 2^256, so a 33rd byte can only be the leading zero. Taking it away, or
    // adding one in the other case, gives an encoding that is not canonical but holds the same
    // number.
    if (r.size() == 33) {
      ecDsa.set_r(r.substr(1));
    } else {
      ecDsa.set_r(std::string(1, '\0') + r);
    }
    EXPECT_TRUE(VerifyHashSig(data_, WithEcDsa(hashSig, ecDsa), pair_.public_key()));
  }
}

TEST_F(SigningTest, KeysOffTheCurveAreRefusedBeforeUse) {
  const auto hashSig = Sign(data_, pair_.private_key());
  auto record = Proto::Records::EccPublicKey::Create(pair_.public_key());
  // For one x the curve has at most the two points y and p - y, so moving y by one leaves the
  // curve for practically every key.
  record.mutable_yq()->back() ^= 0x01;
  const auto offCurve = Proto::Records::CryptoKey::FromCanonicalKey(record);
  EXPECT_THROW(VerifyHashSig(data_, hashSig, offCurve), ArgumentError);

  // Both coordinates stay empty. Read as numbers they are 0, and (0, 0) does not satisfy the
  // equation of P-256, whose constant term is not zero.
  Proto::EccPublicKey origin;
  origin.set_ecc_curve(Proto::ECC_CURVE_P256);
  EXPECT_THROW(VerifyHashSig(data_, hashSig, Proto::Records::CryptoKey::FromCanonicalKey(origin)),
               ArgumentError);

  Proto::CryptoKey garbage;
  garbage.set_key_bytes("\xFF\xFF");
  EXPECT_THROW(VerifyHashSig(data_, hashSig, garbage), ParseError);
}

TEST_F(SigningTest, MalformedSignatureRecordsRaise) {
  const auto hashSig = Sign(data_, pair_.private_key());
  auto noSig = hashSig;
  noSig.clear_sig();
  EXPECT_THROW(VerifyHashSig(data_, noSig, pair_.public_key()), ApplicationError);

  auto noType = hashSig;
  noType.mutable_sig()->set_sig_type(Proto::SIG_TYPE_UNSPECIFIED);
  // Written out instead of using EXPECT_THROW because the message is checked too; FAIL ends the
  // test if nothing is thrown.
  try {
    VerifyHashSig(data_, noType, pair_.public_key());
    FAIL() << "a signature without type was accepted";
  } catch (const ApplicationError& error) {
    EXPECT_NE(std::string(error.what()).find(kUnsupportedAlgorithmClosing), std::string::npos);
  }

  auto badBytes = hashSig;
  badBytes.mutable_sig()->set_sig_bytes("\xFF");
  EXPECT_THROW(VerifyHashSig(data_, badBytes, pair_.public_key()), ParseError);

  auto noHash = hashSig;
  // Empty bytes decode to a record with no algorithm set, so the error comes from the hashing and
  // is an ArgumentError, unlike the ParseError above.
  noHash.clear_crypto_hash_bytes();
  EXPECT_THROW(VerifyHashSig(data_, noHash, pair_.public_key()), ArgumentError);
}

TEST_F(SigningTest, PrivateScalarMustBeInRange) {
  struct Case {
    const char* name;
    Bytes d;
  };
  // Values next to the allowed range 1 .. n - 1 on both sides: empty bytes and a zero byte both
  // read as 0, and n is the first value past the top.
  const std::vector<Case> cases = {{"empty", {}}, {"zero", Hex("00")}, {"n", Testing::P256::kOrder}};
  for (const auto& c : cases) {
    Proto::EccPrivateKey record;
    record.set_d(std::string(c.d.begin(), c.d.end()));
    record.set_ecc_curve(Proto::ECC_CURVE_P256);
    EXPECT_THROW(Sign(data_, Proto::Records::CryptoKey::FromCanonicalKey(record)), ArgumentError) << c.name;
  }
  Proto::EccPrivateKey unknownCurve = Proto::Records::EccPrivateKey::Create(pair_.private_key());
  // The scalar stays a good one, so the curve value alone causes the refusal, and its error type
  // differs from that of a bad scalar.
  unknownCurve.set_ecc_curve(static_cast<Proto::EccCurve>(9));
  EXPECT_THROW(Sign(data_, Proto::Records::CryptoKey::FromCanonicalKey(unknownCurve)), ArgumentNullError);
}

TEST_F(SigningTest, SecondCurveSignsAndVerifies) {
  // Neither Sign nor VerifyHashSig is told the curve: each reads it from the key record it is
  // given, so a pair on another curve needs nothing more.
  const auto pair = Proto::Records::CryptoKeyPair::Create(GetRandomEccKeyPair(Proto::ECC_CURVE_SECONDARY));
  const auto hashSig = Sign(data_, pair.private_key());
  EXPECT_TRUE(VerifyHashSig(data_, hashSig, pair.public_key()));
  EXPECT_FALSE(VerifyHashSig(ToBytes("other"), hashSig, pair.public_key()));
}

TEST_F(SigningTest, SignBytesCarriesTheData) {
  const auto signedBytes = SignBytes(data_, pair_.private_key());
  EXPECT_EQ(ToBytes(signedBytes.bytes()), data_);
  // Only the record and the public key are used here, as a receiver would have them, and the
  // carried bytes go through the string overload.
  EXPECT_TRUE(VerifyHashSig(signedBytes.bytes(), signedBytes.sig(), pair_.public_key()));
}

TEST(VerifyHashTest, FollowsTheRecordsAlgorithm) {
  const Bytes data = ToBytes("abc");
  auto sha3 = GetHash(data, Proto::HASH_ALGO_SHA3X256);
  EXPECT_TRUE(VerifyHash(data, sha3));
  // The hash bytes stay and only the named algorithm changes. Both algorithms give 32 bytes, so
  // the length cannot reveal the mismatch; hashing the data again does.
  sha3.set_hash_algo(Proto::HASH_ALGO_SHA256);
  EXPECT_FALSE(VerifyHash(data, sha3));
  EXPECT_TRUE(VerifyHash(std::string_view("abc"), GetHash(data, Proto::HASH_ALGO_SHA256)));
}

TEST(VerifyEcDsaTest, ChecksAgainstThePublicKeyOfTheScalar) {
  const auto pair = GetRandomEccKeyPair();
  const auto privateParams = Extensions::AsEcPrivateKeyParams(pair.private_key());
  const auto cryptoPair = Proto::Records::CryptoKeyPair::Create(pair);
  const auto hashSig = Sign(std::string_view("hello"), cryptoPair.private_key());
  const auto ecDsa = EcDsaOf(hashSig);
  const Bytes r(ecDsa.r().begin(), ecDsa.r().end());
  const Bytes s(ecDsa.s().begin(), ecDsa.s().end());
  // Read as unsigned, so a leading zero byte in the canonical form does not change the number.
  // VerifyEcDsa only borrows both numbers, which stay owned here.
  OpenSsl::BigNum rNumber(BN_bin2bn(r.data(), static_cast<int>(r.size()), nullptr));
  OpenSsl::BigNum sNumber(BN_bin2bn(s.data(), static_cast<int>(s.size()), nullptr));
  // The signature covers the hash record's bytes, so it verifies as a signature of that text and no other.
  EXPECT_TRUE(VerifyEcDsa(hashSig.crypto_hash_bytes(), *rNumber, *sNumber, privateParams));
  EXPECT_FALSE(VerifyEcDsa("hello", *rNumber, *sNumber, privateParams));
  // Only the first 32 bytes of the record enter a P-256 signature: a change after them passes this check, and
  // only the hash comparison of VerifyHashSig catches it.
  std::string lateChange = hashSig.crypto_hash_bytes();
  // The hash value fills bytes 5 to 68 of the record, so byte 40 lies inside it but past the 32
  // that count, while byte 20 below is among them. The five leading bytes are untouched, so the
  // record still decodes.
  lateChange[40] ^= 0x01;
  EXPECT_TRUE(VerifyEcDsa(lateChange, *rNumber, *sNumber, privateParams));
  std::string earlyChange = hashSig.crypto_hash_bytes();
  earlyChange[20] ^= 0x01;
  EXPECT_FALSE(VerifyEcDsa(earlyChange, *rNumber, *sNumber, privateParams));
  auto lateHashSig = hashSig;
  lateHashSig.set_crypto_hash_bytes(lateChange);
  EXPECT_FALSE(VerifyHashSig(std::string_view("hello"), lateHashSig, cryptoPair.public_key()));
}

// Signatures made by @noble/curves (testdata/signatures), a JavaScript implementation that shares no code
// with ours.
TEST(SigningGoldenTest, IndependentSignaturesVerify) {
  // The macro is a string literal joined to the path at compile time, so the file is found from
  // whatever directory the test is started in.
  std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/signatures/signature-vectors.json");
  const auto vectors = nlohmann::json::parse(file);
  const auto signer =
      *Proto::CreateFromBase64<Proto::CryptoKey>(vectors["signer"]["publicKey"].get<std::string>());
  const auto other =
      *Proto::CreateFromBase64<Proto::CryptoKey>(vectors["other"]["publicKey"].get<std::string>());
  // A loop over an empty list would pass without checking anything, so the cases are checked
  // before it starts.
  ASSERT_TRUE(Testing::HoldsCases(vectors, "cases", 9));
  for (const auto& c : vectors.at("cases")) {
    const Bytes data = Hex(c["data"].get<std::string>());
    const auto hashSig = *Proto::CreateFromBase64<Proto::HashSig>(c["hashSig"].get<std::string>());
    EXPECT_EQ(VerifyHashSig(data, hashSig, signer), c["expected"].get<bool>()) << c["name"];
    // The second key signed none of the cases, so it must refuse each of them, whatever the file
    // expects for the signer.
    EXPECT_FALSE(VerifyHashSig(data, hashSig, other)) << c["name"];
  }
}

TEST(SigningGoldenTest, PrivateKeyRecordOfTheOtherSideSigns) {
  std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/signatures/signature-vectors.json");
  const auto vectors = nlohmann::json::parse(file);
  const auto privateKey =
      *Proto::CreateFromBase64<Proto::CryptoKey>(vectors["signer"]["privateKey"].get<std::string>());
  const auto publicKey =
      *Proto::CreateFromBase64<Proto::CryptoKey>(vectors["signer"]["publicKey"].get<std::string>());
  // The random nonce rules out a comparison with recorded signature bytes. The recorded public key
  // checks the new signature instead, which shows that the imported scalar is read as the number
  // its public key was made from.
  EXPECT_TRUE(VerifyHashSig(ToBytes("x"), Sign(ToBytes("x"), privateKey), publicKey));
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
