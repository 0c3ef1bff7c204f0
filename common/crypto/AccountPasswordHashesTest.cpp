/*
 * Checks both account hashes against digests computed directly over the joined bytes, so the tests
 * fix the input layout and not just the output size.
 */
#include "common/crypto/AccountPasswordHashes.h"

#include <gtest/gtest.h>

#include "common/crypto/Hashes.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::ToBytes;

// Gives the expected digest through GetHash, without the joining done by the functions under test.
Bytes Sha3x256(const Bytes& input) {
  const auto hash = GetHash(input, Proto::HASH_ALGO_SHA3X256);
  return Bytes(hash.hash_bytes().begin(), hash.hash_bytes().end());
}

TEST(AccountPasswordHashesTest, UserNameIsTrimmedAndLowerCased) {
  const Bytes passwordHash = {1, 2, 3, 4};
  const Bytes expected = GetUsernamePasswordHashHash("alice@example.org", passwordHash);
  EXPECT_EQ(expected.size(), 32u);
  EXPECT_EQ(GetUsernamePasswordHashHash("  Alice@EXAMPLE.org\t", passwordHash), expected);
  Bytes joined = ToBytes("alice@example.org");
  joined.insert(joined.end(), passwordHash.begin(), passwordHash.end());
  EXPECT_EQ(expected, Sha3x256(joined));
  // An empty name adds no bytes, so the result equals the hash of the password hash by itself.
  EXPECT_EQ(GetUsernamePasswordHashHash("", passwordHash), Sha3x256(passwordHash));
}

TEST(AccountPasswordHashesTest, PartialIsTheFirstSixteenBits) {
  const Bytes first = {9, 8};
  const Bytes second = {7};
  // The bytes 9, 8 and 7 are first followed by second.
  const Bytes digest = Sha3x256({9, 8, 7});
  EXPECT_EQ(GetPasswordHashPartial(first, second, 16), Bytes(digest.begin(), digest.begin() + 2));
  // Zero, a smaller whole byte count and a larger one are all refused, not rounded to 16.
  for (int bits : {0, 8, 32}) EXPECT_THROW(GetPasswordHashPartial(first, second, bits), ApplicationError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
