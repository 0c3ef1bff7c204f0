#pragma once

// A self-test of the public-key id, which names keys on disk, at the relay and at the phone.
namespace Vorkel::Common::Crypto::CryptoUtils {

// True when a fresh P-256 public key and the same key decoded from its CryptoKey and wrapped again get the
// same id.
bool Test_GetPubKeyHashId();

}  // namespace Vorkel::Common::Crypto::CryptoUtils
