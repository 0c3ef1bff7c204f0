// RAND_set_rand_method is deprecated in OpenSSL 3, but it is the one way to see, from outside, which draws an
// operation makes and in which order.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/rand.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/KeyGeneration.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// While it lives, OpenSSL's generator is replaced: draw number k yields bytes of value k, and every draw's
// length is recorded.
class ScriptedRandom {
 public:
  ScriptedRandom() {
    lengths_.clear();
    RAND_set_rand_method(&method_);
  }
  ~ScriptedRandom() { RAND_set_rand_method(RAND_OpenSSL()); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  static const std::vector<int>& Lengths() { return lengths_; }

 private:
  static int Draw(unsigned char* out, int length) {
    lengths_.push_back(length);
    std::memset(out, static_cast<int>(lengths_.size()), static_cast<size_t>(length));
    return 1;
  }
  static int Status() { return 1; }

  static inline std::vector<int> lengths_;
  static inline RAND_METHOD method_{nullptr, Draw, nullptr, nullptr, Draw, Status};
};

TEST(AsymmetricEncryptionDrawTest, EachSchemeDrawsWhatItUsesInItsOrder) {
  const Proto::CryptoKeyPair hybrid = GetRandomAsymCryptoKeyPair(true);
  const Proto::CryptoKeyPair ecc = GetRandomAsymCryptoKeyPair(false);
  const Bytes data = {1, 2, 3};

  // The hybrid scheme draws the encapsulation seed first, then the ephemeral key.
  AsymEncryptionRandomness expected;
  expected.encapsulationSeed.fill(1);
  expected.ephemeralKeyBytes = Bytes(32, 2);
  const Proto::AsymEncryptedBytes reproduced = EncryptAsym(data, hybrid.public_key(), expected);
  Proto::AsymEncryptedBytes drawn;
  {
    ScriptedRandom random;
    drawn = EncryptAsym(data, hybrid.public_key());
    EXPECT_EQ(ScriptedRandom::Lengths(), (std::vector<int>{32, 32}));
  }
  EXPECT_EQ(drawn.SerializeAsString(), reproduced.SerializeAsString());

  // IES uses the ephemeral key alone and draws nothing else.
  {
    ScriptedRandom random;
    static_cast<void>(EncryptAsym(data, ecc.public_key()));
    EXPECT_EQ(ScriptedRandom::Lengths(), (std::vector<int>{32}));
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
