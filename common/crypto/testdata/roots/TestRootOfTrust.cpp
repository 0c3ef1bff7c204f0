/*
 * Supplies the test programs with a root key pair and makes its public half their root of trust.
 */
#include "common/crypto/testdata/roots/TestRootOfTrust.h"

#include "common/crypto/RootOfTrust.h"

// Defines a member of CryptoUtils, so a program may link only one such definition.
const char* Vorkel::Common::Crypto::CryptoUtils::RootOfTrustKeyText() { return Testing::kTestRootPublicKey; }

namespace Vorkel::Common::Testing {

Proto::CryptoKeyPair TestRootKeyPair() {
  Proto::CryptoKeyPair pair;
  *pair.mutable_public_key() = *Proto::CreateFromBase64<Proto::CryptoKey>(kTestRootPublicKey);
  *pair.mutable_private_key() = *Proto::CreateFromBase64<Proto::CryptoKey>(kTestRootPrivateKey);
  return pair;
}

}  // namespace Vorkel::Common::Testing
