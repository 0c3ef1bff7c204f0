/*
 * Checks the conversions from key records to the parameter objects used with OpenSSL:
 * two's-complement integers, P-256 points, P-256 scalars and ML-KEM-768 keys. The helpers at the
 * top build records from raw bytes and turn converted numbers back into 32-byte arrays, so that
 * results can be compared with known P-256 values or with the source record. Refusals are kept in
 * tables of named cases, and the name is printed when a case fails.
 */
#include "common/crypto/KeyExtensions.h"

#include <gtest/gtest.h>
#include <functional>
#include <utility>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/P256TestValues.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::Extensions {
namespace {

using Testing::Hex;

using namespace Testing::P256;

std::string Str(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The coordinates are stored exactly as given, without being made minimal, so that a test can also
// build malformed points such as one with an x beyond the field prime.
Proto::EccPublicKey Point(const Bytes& x, const Bytes& y, Proto::EccCurve curve = Proto::ECC_CURVE_P256) {
  Proto::EccPublicKey key;
  key.set_xq(Str(x));
  key.set_yq(Str(y));
  key.set_ecc_curve(curve);
  return key;
}

Proto::EccPrivateKey Scalar(const Bytes& d) {
  Proto::EccPrivateKey key;
  key.set_d(Str(d));
  key.set_ecc_curve(Proto::ECC_CURVE_P256);
  return key;
}

Bytes Fixed(const BIGNUM& number) {
  Bytes out(32);
  // Padding on the left keeps leading zeros, so a small number still compares equal to a 32-byte
  // constant.
  BN_bn2binpad(&number, out.data(), 32);
  return out;
}

// The affine coordinates of a converted key's point, 32 bytes each.
std::pair<Bytes, Bytes> Coordinates(const EcPublicKeyParams& key) {
  OpenSsl::BigNum x = OpenSsl::NewBigNum();
  OpenSsl::BigNum y = OpenSsl::NewBigNum();
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_EQ(EC_POINT_get_affine_coordinates(key.curve, key.point.get(), x.get(), y.get(), nullptr), 1);
  return {Fixed(*x), Fixed(*y)};
}

TEST(AsBigIntegerTest, ReadsTwosComplement) {
  const struct {
    const char* hex;
    long expected;
  } cases[] = {{"00", 0}, {"01", 1}, {"7f", 127}, {"0080", 128}, {"80", -128}, {"ff", -1}, {"ff7f", -129}};
  for (const auto& c : cases) {
    const OpenSsl::BigNum number = AsBigInteger(Str(Hex(c.hex)));
    // BN_get_word gives the magnitude alone, so the sign is put back from BN_is_negative.
    const long magnitude = static_cast<long>(BN_get_word(number.get()));
    EXPECT_EQ(BN_is_negative(number.get()) ? -magnitude : magnitude, c.expected) << c.hex;
  }
  EXPECT_THROW(AsBigInteger(""), ArgumentError);
}

TEST(EcPublicKeyConversionTest, AcceptsValidPointsInEveryMinimalForm) {
  const auto key =
      AsEcPublicKeyParams(Point(Proto::EcInteger::ToCanonical(kGx), Proto::EcInteger::ToCanonical(kGy)));
  EXPECT_EQ(Coordinates(key), std::make_pair(kGx, kGy));

  // Random points give 33-byte and shorter coordinates alike; each must read back as written.
  for (int i = 0; i < 16; ++i) {
    const auto pair = CryptoUtils::GetRandomEccKeyPair();
    const auto converted = AsEcPublicKeyParams(pair.public_key());
    // Coordinates pads to 32 bytes, so x has to be made minimal again before it can match the form
    // in the record.
    EXPECT_EQ(Proto::EcInteger::ToCanonical(Coordinates(converted).first),
              Bytes(pair.public_key().xq().begin(), pair.public_key().xq().end()));
  }
}

TEST(EcPublicKeyConversionTest, RefusesPointsThatAreNotOnTheCurve) {
  // x + p can exceed 2^256, hence the 33rd byte. The sum equals x modulo p, so the curve equation
  // alone would accept it and only a range check on the coordinate refuses it.
  Bytes xPlusPrime(33);
  OpenSsl::BigNum sum(BN_bin2bn(kGx.data(), 32, nullptr));
  OpenSsl::BigNum prime(BN_bin2bn(kPrime.data(), 32, nullptr));
  BN_add(sum.get(), sum.get(), prime.get());
  BN_bn2binpad(sum.get(), xPlusPrime.data(), 33);
  Bytes yOff = kGy;
  // For one x the curve has just the two solutions y and p - y, and flipping the lowest bit of y
  // gives neither.
  yOff.back() ^= 1;

  const struct {
    const char* name;
    Proto::EccPublicKey key;
  } refused[] = {
      {"y changed", Point(kGx, yOff)},
      {"x one field prime higher, the same point modulo p", Point(xPlusPrime, kGy)},
      {"the origin, which encodes the point at infinity nowhere", Point({}, {})},
      {"the prime itself as x", Point(kPrime, kGy)},
  };
  for (const auto& c : refused) EXPECT_THROW(AsEcPublicKeyParams(c.key), ArgumentError) << c.name;

  // An unset curve has its own error type, so this case stands outside the table.
  EXPECT_THROW(AsEcPublicKeyParams(Point(kGx, kGy, Proto::ECC_CURVE_UNSPECIFIED)), ArgumentNullError);
}

TEST(EcPublicKeyConversionTest, HybridKeyIsReadAsAnEcKeyWithoutACurve) {
  const auto hybrid = CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key();
  // The hybrid key's bytes still parse as an EC record, but with no curve in it, so the error is
  // the one for a missing curve and not a ParseError.
  EXPECT_THROW(AsEcPublicKeyParams(hybrid), ArgumentNullError);
  EXPECT_THROW(AsEcPublicKeyParams(Proto::Records::CryptoKey::CreateAes(Bytes(32, 0))), ParseError);
}

TEST(EcPrivateKeyConversionTest, ScalarMustBeInRangeAsASignedInteger) {
  Bytes nMinusOne = kOrder;
  // n is odd, so its last byte is at least 1 and the subtraction needs no borrow.
  nMinusOne.back() -= 1;
  Bytes topBitSet(32, 0x80);
  EXPECT_NO_THROW(AsEcPrivateKeyParams(Scalar(Hex("01"))));
  // The same n - 1 is refused below in its raw form: its top bit is set, so 32 bytes read as
  // negative. ToCanonical puts a zero byte in front, which makes it positive.
  EXPECT_NO_THROW(AsEcPrivateKeyParams(Scalar(Proto::EcInteger::ToCanonical(nMinusOne))));

  const struct {
    const char* name;
    Bytes d;
  } refused[] = {
      {"zero", Hex("00")},
      {"the order n", Proto::EcInteger::ToCanonical(kOrder)},
      {"n - 1 written as 32 unsigned bytes, which read as negative", nMinusOne},
      {"a negative number", topBitSet},
  };
  for (const auto& c : refused) EXPECT_THROW(AsEcPrivateKeyParams(Scalar(c.d)), ArgumentError) << c.name;
  EXPECT_THROW(AsEcPrivateKeyParams(Scalar({})), ArgumentError);
}

TEST(EcPrivateKeyConversionTest, ThirtyThreeByteScalarIsReadBack) {
  Proto::EccPrivateKey key;
  // A scalar takes 33 bytes when its top bit is set, which is about every second draw, so the loop
  // ends soon.
  do {
    key = CryptoUtils::GetRandomEccPrivateKey(Proto::ECC_CURVE_P256);
  } while (key.d().size() != 33);
  EXPECT_EQ(key.d()[0], '\0');
  const auto converted = AsEcPrivateKeyParams(Proto::Records::CryptoKey::FromCanonicalKey(key));
  // The first byte only carries the sign; the value is the 32 bytes after it.
  EXPECT_EQ(Fixed(*converted.scalar), Bytes(key.d().begin() + 1, key.d().end()));
}

TEST(MlKemConversionTest, ChecksTypeThenAlgorithmThenLength) {
  const auto pair = CryptoUtils::GetRandomMlKemKeyPair();
  const auto publicParams = AsMlKemPublicKeyParams(pair.public_key());
  EXPECT_EQ(Str(Bytes(publicParams.encapsulationKey.begin(), publicParams.encapsulationKey.end())),
            pair.public_key().key_bytes());
  const auto privateParams = AsMlKemPrivateKeyParams(pair.private_key());
  EXPECT_EQ(Str(Bytes(privateParams.decapsulationKey.begin(), privateParams.decapsulationKey.end())),
            pair.private_key().key_bytes());

  // Both type and algorithm are wrong for a public ML-KEM key. The message must name the type,
  // which shows that the type is checked before the algorithm.
  auto wrongTypeAndAlgorithm = pair.private_key();
  wrongTypeAndAlgorithm.set_key_algo(Proto::KEY_ALGO_ECC);
  auto ecKey = CryptoUtils::GetRandomAsymCryptoKeyPair(false);
  auto shortKey = pair.public_key();
  shortKey.mutable_key_bytes()->pop_back();
  auto longPrivate = pair.private_key();
  longPrivate.mutable_key_bytes()->push_back('\0');

  const struct {
    const char* name;
    std::function<void()> convert;
    // Text the error message must contain. For the length cases it is the actual size: 1184 - 1 =
    // 1183 and 2400 + 1 = 2401.
    const char* namedValue;
  } refused[] = {
      {"a private key as public, whatever its algorithm",
       [&] { AsMlKemPublicKeyParams(wrongTypeAndAlgorithm); }, "KEY_TYPE_PRIVATE"},
      {"a public key as private", [&] { AsMlKemPrivateKeyParams(pair.public_key()); }, "KEY_TYPE_PUBLIC"},
      {"an EC public key", [&] { AsMlKemPublicKeyParams(ecKey.public_key()); }, "KEY_ALGO_ECC"},
      {"an EC private key", [&] { AsMlKemPrivateKeyParams(ecKey.private_key()); }, "KEY_ALGO_ECC"},
      {"a public key one byte short", [&] { AsMlKemPublicKeyParams(shortKey); }, "1183"},
      {"a private key one byte long", [&] { AsMlKemPrivateKeyParams(longPrivate); }, "2401"},
  };
  for (const auto& c : refused) {
    // EXPECT_THROW would not give access to the message, so the exception is caught by hand and a
    // conversion that returns is marked as a failure.
    try {
      c.convert();
      ADD_FAILURE() << c.name;
    } catch (const ArgumentError& error) {
      EXPECT_NE(std::string(error.what()).find(c.namedValue), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::Extensions
