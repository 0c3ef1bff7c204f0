#include "common/crypto/KeyGeneration.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

TEST(SymKeyTest, IsThirtyTwoRandomBytesWithoutAKeyType) {
  const auto key = GetRandomSymKey();
  const Bytes encoding = Proto::ProtoBase::GetByteArray(key);
  ASSERT_EQ(encoding.size(), 36u);
  EXPECT_EQ(Bytes(encoding.begin(), encoding.begin() + 4), Testing::Hex("08 02 1A 20"));
  EXPECT_NE(GetRandomSymKey().key_bytes(), key.key_bytes());
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
