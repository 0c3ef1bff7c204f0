/*
 * Tests the key generators against known P-256 values, against each other and against the
 * ML-KEM-768 operations. Fixed scalars and fixed draws pin down exact results, while random keys
 * are checked for properties such as a minimal encoding or matching halves. An EC pair counts as
 * matching when CalculateEccPublicKey gives its public half from its private half. Expected
 * differences are worked out by a small byte-wise subtraction, without the big-integer code under
 * test.
 */
#include "common/crypto/KeyGeneration.h"

#include <gtest/gtest.h>

#include <set>

#include "common/crypto/EccCurves.h"
#include "common/crypto/P256TestValues.h"
#include "common/crypto/mlkem/MlKem768.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;

using namespace Testing::P256;

Bytes Of(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// The bytes are stored unchanged, so each test chooses between the canonical form and the raw
// unsigned one.
Proto::EccPrivateKey Scalar(const Bytes& d) {
  Proto::EccPrivateKey key;
  key.set_d(std::string(d.begin(), d.end()));
  key.set_ecc_curve(Proto::ECC_CURVE_P256);
  return key;
}

// a - b for 32-byte big-endian values with a >= b.
Bytes Minus(const Bytes& a, const Bytes& b) {
  Bytes out(32);
  int borrow = 0;
  // Goes from the least significant byte to the first. For 0x00 - 0x01 the value is -1, which is
  // stored as 255 and leaves a borrow of 1 for the next byte.
  for (int i = 31; i >= 0; --i) {
    const int value = a[i] - b[i] - borrow;
    borrow = value < 0;
    out[i] = static_cast<uint8_t>(value + (borrow ? 256 : 0));
  }
  return out;
}

TEST(SymKeyTest, IsThirtyTwoRandomBytesWithoutAKeyType) {
  const auto key = GetRandomSymKey();
  const Bytes encoding = Proto::ProtoBase::GetByteArray(key);
  // Two bytes for the algorithm, two for the tag and length of the key and 32 for the key itself
  // make 36, which leaves no room for a key type.
  ASSERT_EQ(encoding.size(), 36u);
  // 08 02 is field 1 with the varint value 2, and 1A 20 is field 3 with a length of 32.
  EXPECT_EQ(Bytes(encoding.begin(), encoding.begin() + 4), Hex("08 02 1A 20"));
  EXPECT_NE(GetRandomSymKey().key_bytes(), key.key_bytes());
}

TEST(EccPublicKeyTest, ScalarsAtTheEndsOfTheRangeGiveGAndMinusG) {
  const auto g = CalculateEccPublicKey(Scalar(Hex("01")));
  EXPECT_EQ(Of(g.xq()), Proto::EcInteger::ToCanonical(kGx));
  EXPECT_EQ(Of(g.yq()), Proto::EcInteger::ToCanonical(kGy));
  EXPECT_EQ(g.ecc_curve(), Proto::ECC_CURVE_P256);

  // n - 1 is -1 modulo n, so its public point is -G: the same x as G, with y replaced by p - y.
  Bytes nMinusOne = kOrder;
  nMinusOne.back() -= 1;
  const auto minusG = CalculateEccPublicKey(Scalar(Proto::EcInteger::ToCanonical(nMinusOne)));
  EXPECT_EQ(Of(minusG.xq()), Proto::EcInteger::ToCanonical(kGx));
  EXPECT_EQ(Of(minusG.yq()), Proto::EcInteger::ToCanonical(Minus(kPrime, kGy)));
}

TEST(EccPublicKeyTest, ScalarIsReadUnsignedAndMustBeBelowTheOrder) {
  Proto::EccPrivateKey topBitSet;
  // Draws until the top bit of the scalar is set. Only then does the record need 33 bytes, a zero
  // byte and the 32 bytes of the value, and only then do the signed and unsigned readings of those
  // 32 bytes differ.
  do {
    topBitSet = GetRandomEccPrivateKey(Proto::ECC_CURVE_P256);
  } while (topBitSet.d().size() != 33);
  const Bytes unsignedForm(topBitSet.d().begin() + 1, topBitSet.d().end());
  EXPECT_TRUE(Proto::ProtoBase::Equals(CalculateEccPublicKey(Scalar(unsignedForm)),
                                       CalculateEccPublicKey(topBitSet)));

  // n is refused in both forms, since a zero byte in front leaves the unsigned value as it was.
  EXPECT_THROW(CalculateEccPublicKey(Scalar(kOrder)), ApplicationError);
  EXPECT_THROW(CalculateEccPublicKey(Scalar(Proto::EcInteger::ToCanonical(kOrder))), ApplicationError);
  EXPECT_THROW(CalculateEccPublicKey(Scalar({})), ArgumentError);
  // This record lacks the scalar as well as the curve; the error type shows that the curve is
  // looked at first.
  EXPECT_THROW(CalculateEccPublicKey(Proto::EccPrivateKey()), ArgumentNullError);
}

TEST(EccPrivateKeyTest, RandomScalarsAreMinimalAndTakeBothLengths) {
  std::set<size_t> lengths;
  for (int i = 0; i < 64; ++i) {
    const auto key = GetRandomEccPrivateKey(Proto::ECC_CURVE_P256);
    EXPECT_EQ(key.ecc_curve(), Proto::ECC_CURVE_P256);
    // ToCanonical leaves a minimal form alone, so a key equal to its own canonical form holds no
    // surplus bytes.
    EXPECT_EQ(Of(key.d()), Proto::EcInteger::ToCanonical(Of(key.d())));
    lengths.insert(key.d().size());
  }
  // A set top bit gives 33 bytes and a clear one nearly always 32, each for about half of the
  // draws. The chance that 64 draws miss one of the two lengths is around 2^-63.
  EXPECT_TRUE(lengths.contains(33));
  EXPECT_TRUE(lengths.contains(32));
}

TEST(EccPrivateKeyTest, DrawnBytesAreReducedModuloTheOrder) {
  // The draw is 2^256 - 1, which lies between n and 2n, so the reduction takes n away exactly once
  // and a single subtraction gives the expected scalar.
  const auto fromAllOnes = EccKeyPairFromDrawnBytes(Bytes(32, 0xFF), Proto::ECC_CURVE_P256);
  EXPECT_EQ(Of(fromAllOnes.private_key().d()), Proto::EcInteger::ToCanonical(Minus(Bytes(32, 0xFF), kOrder)));
  EXPECT_TRUE(
      Proto::ProtoBase::Equals(fromAllOnes.public_key(), CalculateEccPublicKey(fromAllOnes.private_key())));

  // n and 0 both reduce to zero, which has to end in an error and not in a key.
  EXPECT_THROW(EccKeyPairFromDrawnBytes(kOrder, Proto::ECC_CURVE_P256), ApplicationError);
  EXPECT_THROW(EccKeyPairFromDrawnBytes(Bytes(32, 0), Proto::ECC_CURVE_P256), ApplicationError);
}

TEST(EccKeyPairTest, SecondCurveWorksAndTheProperGeneratorIgnoresIt) {
  const auto secondary = GetRandomEccKeyPair(Proto::ECC_CURVE_SECONDARY);
  EXPECT_EQ(secondary.public_key().ecc_curve(), Proto::ECC_CURVE_SECONDARY);
  // P-256 coordinates take at most 33 bytes, so 40 or more shows that the width followed the
  // curve. The bound is loose because canonical coordinates drop surplus leading zeros.
  EXPECT_GE(secondary.public_key().xq().size(), 40u);

  const auto proper = GetRandomEccKeyPair_Proper(Proto::ECC_CURVE_SECONDARY);
  EXPECT_EQ(proper.private_key().ecc_curve(), Proto::ECC_CURVE_P256);
  EXPECT_EQ(Of(proper.private_key().d()), Proto::EcInteger::ToCanonical(Of(proper.private_key().d())));
  // Recomputing the public half ties the library's generator to this code's own point
  // multiplication.
  EXPECT_TRUE(Proto::ProtoBase::Equals(proper.public_key(), CalculateEccPublicKey(proper.private_key())));
}

TEST(MlKemKeyPairTest, HoldsTheFips203Encodings) {
  const auto pair = GetRandomMlKemKeyPair();
  EXPECT_EQ(pair.public_key().key_algo(), Proto::KEY_ALGO_ML_KEM);
  EXPECT_EQ(pair.public_key().key_type(), Proto::KEY_TYPE_PUBLIC);
  EXPECT_EQ(pair.private_key().key_algo(), Proto::KEY_ALGO_ML_KEM);
  EXPECT_EQ(pair.private_key().key_type(), Proto::KEY_TYPE_PRIVATE);
  ASSERT_EQ(pair.public_key().key_bytes().size(), 1184u);
  // ASSERT stops the test here, because the substr below throws on a string shorter than 1152
  // bytes.
  ASSERT_EQ(pair.private_key().key_bytes().size(), 2400u);
  // dk = dk_PKE || ek || H(ek) || z
  EXPECT_EQ(pair.private_key().key_bytes().substr(1152, 1184), pair.public_key().key_bytes());
  // Encapsulating to the public half and decapsulating with the private half must agree. ML-KEM
  // answers a mismatch with a different secret and not with an error, so the secrets themselves
  // are compared.
  const auto encapsulation = MlKem::Encaps(AsBytes(pair.public_key().key_bytes()));
  EXPECT_EQ(MlKem::Decaps(AsBytes(pair.private_key().key_bytes()), encapsulation.ciphertext),
            encapsulation.sharedSecret);
}

TEST(AsymKeyPairTest, HybridPairHoldsAFreshEcPairAndMlKemPair) {
  const auto ecc = GetRandomAsymCryptoKeyPair(false);
  EXPECT_EQ(ecc.public_key().key_algo(), Proto::KEY_ALGO_ECC);
  EXPECT_EQ(ecc.private_key().key_algo(), Proto::KEY_ALGO_ECC);
  EXPECT_TRUE(Proto::ProtoBase::Equals(
      Proto::Records::CryptoKey::ToEccPublicKey(ecc.public_key()),
      CalculateEccPublicKey(Proto::Records::CryptoKey::ToEccPrivateKey(ecc.private_key()))));

  const auto hybrid = GetRandomAsymCryptoKeyPair(true);
  EXPECT_EQ(hybrid.public_key().key_algo(), Proto::KEY_ALGO_HYBRID_EC_ML_KEM);
  EXPECT_EQ(hybrid.public_key().key_type(), Proto::KEY_TYPE_PUBLIC);
  EXPECT_EQ(hybrid.private_key().key_type(), Proto::KEY_TYPE_PRIVATE);
  // The halves come out as key records with their own algorithm and type, so each can be checked
  // like a key that stands alone.
  const auto publicHalves = Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(hybrid.public_key());
  const auto privateHalves = Proto::Records::CryptoKey::ToHybridEcMlKemPrivateKey(hybrid.private_key());
  EXPECT_EQ(privateHalves.ecc_private_key().key_algo(), Proto::KEY_ALGO_ECC);
  EXPECT_EQ(privateHalves.ecc_private_key().key_type(), Proto::KEY_TYPE_PRIVATE);
  EXPECT_EQ(privateHalves.ml_kem_private_key().key_algo(), Proto::KEY_ALGO_ML_KEM);
  EXPECT_EQ(privateHalves.ml_kem_private_key().key_bytes().size(), 2400u);
  EXPECT_EQ(publicHalves.ml_kem_public_key().key_bytes().size(), 1184u);
  EXPECT_TRUE(Proto::ProtoBase::Equals(
      Proto::Records::CryptoKey::ToEccPublicKey(publicHalves.ecc_public_key()),
      CalculateEccPublicKey(Proto::Records::CryptoKey::ToEccPrivateKey(privateHalves.ecc_private_key()))));
  // The decapsulation key contains its encapsulation key from byte 1152 on, so equality shows that
  // both ML-KEM halves come from the same generation.
  EXPECT_EQ(privateHalves.ml_kem_private_key().key_bytes().substr(1152, 1184),
            publicHalves.ml_kem_public_key().key_bytes());
}

TEST(DerivedEccKeyTest, SamePasswordAndSaltGiveTheSamePair) {
  const std::string salt = "c2FsdHNhbHRzYWx0c2FsdA==";
  const auto first = DeriveEccKeyPair("correct horse", salt, Proto::ECC_CURVE_P256);
  EXPECT_TRUE(
      Proto::ProtoBase::Equals(first, DeriveEccKeyPair("correct horse", salt, Proto::ECC_CURVE_P256)));
  // Only the salt differs from the first call, so a different pair shows that the salt reaches the
  // derivation.
  EXPECT_FALSE(Proto::ProtoBase::Equals(
      first, DeriveEccKeyPair("correct horse", "b3RoZXJzYWx0b3RoZXJzYWx0", Proto::ECC_CURVE_P256)));
  EXPECT_TRUE(Proto::ProtoBase::Equals(first.public_key(), CalculateEccPublicKey(first.private_key())));

  EXPECT_THROW(DeriveEccPrivateKey("pw", "not base64!", Proto::ECC_CURVE_P256), FormatError);
  // The salt is valid here, which leaves the unset curve as the cause of the failure.
  EXPECT_THROW(DeriveEccKeyPair("pw", salt, Proto::ECC_CURVE_UNSPECIFIED), ArgumentNullError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
