/*
 * Checks HKDF against published answers and against properties that need no vectors, then AES-GCM
 * by a round trip and by inputs it must refuse. The tests share no state and can run in any order.
 */
#include "common/crypto/AsymmetricPrimitives.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::Repeat;
using Testing::ToBytes;

struct HkdfVector {
  const char* name;
  Bytes inputKeyingMaterial;
  Bytes salt;
  Bytes info;
  int length;
  Bytes expected;
};

TEST(HkdfSha256Test, Rfc5869KnownAnswers) {
  const HkdfVector vectors[] = {
      {"test case 1", Repeat(0x0B, 22), Hex("000102030405060708090a0b0c"), Hex("f0f1f2f3f4f5f6f7f8f9"), 42,
       Hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865")},
      {"test case 3: no salt, no info",
       Repeat(0x0B, 22),
       {},
       {},
       42,
       Hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
  };
  // A failed EXPECT does not end the loop, so the vector's name is printed to tell which one went
  // wrong.
  for (const auto& vector : vectors) {
    EXPECT_EQ(HkdfSha256(vector.inputKeyingMaterial, vector.salt, vector.info, vector.length),
              vector.expected)
        << vector.name;
  }
}

// HMAC pads a short key with zeros to its 64-byte block, so an empty salt and 32 zero bytes lead
// to the same extract step.
TEST(HkdfSha256Test, NoSaltIsThirtyTwoZeroBytes) {
  const Bytes ikm = ToBytes("shared secrets");
  const Bytes info = ToBytes("info");
  EXPECT_EQ(HkdfSha256(ikm, {}, info, 44), HkdfSha256(ikm, Bytes(32, 0), info, 44));
}

TEST(HkdfSha256Test, LengthIsBoundedByTheRfc) {
  const Bytes ikm = ToBytes("ikm");
  EXPECT_TRUE(HkdfSha256(ikm, {}, {}, 0).empty());
  EXPECT_EQ(HkdfSha256(ikm, {}, {}, 8160).size(), 8160u);
  // A longer output starts with the shorter one: the length is not an input of HKDF.
  const Bytes longer = HkdfSha256(ikm, {}, {}, 100);
  // 44 bytes take the whole first 32-byte block and 12 bytes of the second, so the comparison
  // crosses a block boundary.
  EXPECT_EQ(Bytes(longer.begin(), longer.begin() + 44), HkdfSha256(ikm, {}, {}, 44));
  EXPECT_THROW(HkdfSha256(ikm, {}, {}, 8161), ArgumentError);
  EXPECT_THROW(HkdfSha256(ikm, {}, {}, -1), ArgumentError);
}

TEST(AesGcmHybridTest, SealsAndOpens) {
  const Bytes key(32, 0x42);
  const Bytes nonce(12, 0x24);
  const Bytes data = ToBytes("a data key of some length");
  const Bytes associatedData = ToBytes("associated");
  const Bytes sealed = EncryptWithAesGcmHybrid(data, key, associatedData, nonce);
  ASSERT_EQ(sealed.size(), data.size() + 16);
  EXPECT_EQ(DecryptWithAesGcmHybrid(key, nonce, sealed, associatedData), data);
  // The tag also covers the associated data, so leaving it out must fail even though key, nonce
  // and ciphertext are right.
  EXPECT_THROW(DecryptWithAesGcmHybrid(key, nonce, sealed, {}), CryptographicError);
  // 15 bytes are one short of a tag, so there is nothing that could be verified.
  EXPECT_THROW(DecryptWithAesGcmHybrid(key, nonce, Bytes(15, 0), associatedData), CryptographicError);
  // Empty data is allowed and leaves the tag alone.
  EXPECT_EQ(EncryptWithAesGcmHybrid({}, key, {}, nonce).size(), 16u);
}

TEST(AesGcmHybridTest, NonceMustBeTwelveBytes) {
  for (size_t length : {0u, 11u, 13u, 16u}) {
    try {
      EncryptWithAesGcmHybrid(ToBytes("x"), Bytes(32, 1), {}, Bytes(length, 0));
      // Reached only when no exception was thrown, which would otherwise go unnoticed.
      ADD_FAILURE() << length;
    } catch (const ArgumentError& error) {
      // The fixed part of the message has 12 as its only number, so finding the tested length
      // shows that the actual size is reported.
      EXPECT_NE(std::string(error.what()).find(std::to_string(length)), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
