/*
 * Derives the id of a fresh key twice, directly and after a trip through EccPublicKey, and
 * compares them, so an encoding that changes the id makes the result false.
 */
#include "common/crypto/PubKeyHashIdSelfTest.h"

#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

bool Test_GetPubKeyHashId() {
  const Proto::EccKeyPair pair = GetRandomEccKeyPair();
  const Proto::CryptoKey key = Proto::Records::CryptoKey::FromCanonicalKey(pair.public_key());
  const Proto::CryptoKey roundTripped =
      Proto::Records::CryptoKey::FromCanonicalKey(Proto::Records::EccPublicKey::Create(key));
  return GetPubKeyHashId(key) == GetPubKeyHashId(roundTripped);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
