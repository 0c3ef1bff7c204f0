/*
 * Feeds PhoneKeyCheck two good keys and a range of spoiled ones. The spoiled ones are mostly fresh
 * valid keys with a single edit, so that each is refused for that edit and not for some other
 * defect.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/KeyGeneration.h"
#include "common/proto/CanonicalKeys.h"
#include "session/PhoneKeyCheck.h"

namespace Tavri::Client::Context {
namespace {

namespace Proto = Vorkel::Common::Proto;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

// Only the key bytes are replaced. The outer type and algorithm stay valid, so the key gets past
// the first checks in FindProblem and reaches those on its parts.
Proto::CryptoKey EditedHybrid(const std::function<void(Proto::HybridEcMlKemPublicKey&)>& edit) {
  Proto::CryptoKey key = CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key();
  Proto::HybridEcMlKemPublicKey halves = Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(key);
  edit(halves);
  key.set_key_bytes(halves.SerializeAsString());
  return key;
}

// Does for a plain EC key what EditedHybrid does for a hybrid one.
Proto::CryptoKey EditedEc(const std::function<void(Proto::EccPublicKey&)>& edit) {
  Proto::CryptoKey key = CryptoUtils::GetRandomAsymCryptoKeyPair(false).public_key();
  Proto::EccPublicKey point = Proto::Records::CryptoKey::ToEccPublicKey(key);
  edit(point);
  key.set_key_bytes(point.SerializeAsString());
  return key;
}

TEST(PhoneKeyCheckTest, OnlyWholePublicKeysOfTheTunnelsKindsPass) {
  struct Case {
    const char* name;
    Proto::CryptoKey key;
    bool usable;
  };
  Proto::CryptoKey mlKemAlone = CryptoUtils::GetRandomMlKemKeyPair().public_key();
  Proto::CryptoKey garbage = CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key();
  garbage.set_key_bytes("\xff\xff\xff");
  // The point off the curve comes from flipping the lowest bit of the last byte of y, which keeps
  // the coordinate's length.
  const std::vector<Case> cases = {
      {"hybrid public key", CryptoUtils::GetRandomAsymCryptoKeyPair(true).public_key(), true},
      {"P-256 public key", CryptoUtils::GetRandomAsymCryptoKeyPair(false).public_key(), true},
      {"hybrid private key", CryptoUtils::GetRandomAsymCryptoKeyPair(true).private_key(), false},
      {"ML-KEM key alone", mlKemAlone, false},
      {"key bytes that are no record", garbage, false},
      {"hybrid without its ML-KEM part", EditedHybrid([](auto& k) { k.clear_ml_kem_public_key(); }), false},
      {"hybrid with a short ML-KEM part",
       EditedHybrid([](auto& k) { k.mutable_ml_kem_public_key()->mutable_key_bytes()->pop_back(); }), false},
      {"hybrid whose ML-KEM part has a coefficient of q or more", EditedHybrid([](auto& k) {
         // The low 12 bits of the first two bytes are the first coefficient: 0xFFF = 4095, above q = 3329.
         std::string& bytes = *k.mutable_ml_kem_public_key()->mutable_key_bytes();
         bytes[0] = '\xff';
         // The OR sets just the low four bits; the high four belong to the second coefficient and
         // stay as they were.
         bytes[1] = static_cast<char>(bytes[1] | 0x0f);
       }),
       false},
      {"hybrid whose EC part is private",
       EditedHybrid([](auto& k) { k.mutable_ecc_public_key()->set_key_type(Proto::KEY_TYPE_PRIVATE); }),
       false},
      {"point off the curve", EditedEc([](auto& p) { p.mutable_yq()->back() ^= 1; }), false},
      {"point of another curve", EditedEc([](auto& p) { p.set_ecc_curve(Proto::ECC_CURVE_SECONDARY); }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problem = PhoneKeyCheck::FindProblem(c.key);
    // The reason is printed when a good key is refused.
    EXPECT_EQ(!problem.has_value(), c.usable) << problem.value_or("");
    if (problem) {
      // A refusal must say why.
      EXPECT_FALSE(problem->empty());
    }
  }
}

}  // namespace
}  // namespace Tavri::Client::Context
