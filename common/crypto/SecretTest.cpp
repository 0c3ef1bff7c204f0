#include "common/crypto/Secret.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "common/proto/Keys.h"

namespace Vorkel::Common::Crypto {
namespace {

using Seed = std::array<std::uint8_t, 4>;

// An array cannot hand its bytes over on a move: the bytes left behind must be wiped.
TEST(SecretTest, AMoveLeavesNoCopyBehind) {
  Secret<Seed> first(Seed{1, 2, 3, 4});
  Secret<Seed> second(std::move(first));
  EXPECT_EQ(*first, (Seed{0, 0, 0, 0}));
  EXPECT_EQ(*second, (Seed{1, 2, 3, 4}));

  Secret<Seed> third;
  third = std::move(second);
  EXPECT_EQ(*second, (Seed{0, 0, 0, 0}));
  EXPECT_EQ(*third, (Seed{1, 2, 3, 4}));

  Secret<std::optional<Proto::CryptoKey>> key;
  Proto::CryptoKey record;
  record.set_key_bytes("secret key bytes");
  key = record;
  Secret<std::optional<Proto::CryptoKey>> moved(std::move(key));
  EXPECT_FALSE(key->has_value());
  EXPECT_EQ((*moved)->key_bytes(), "secret key bytes");
}

}  // namespace
}  // namespace Vorkel::Common::Crypto
