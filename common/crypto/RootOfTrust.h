#pragma once

#include <string>

#include "common/proto/Certificates.h"

// The one public key through which every certificate is trusted, and the checks of a certificate's issuer
// signature.
namespace Vorkel::Common::Crypto::CryptoUtils {

// Standard base64 of the encoded public CryptoKey of the root of trust. The product's value is a build
// setting (TAVRI_ROOT_OF_TRUST_KEY); a test program links its own definition in place of the library's.
const char* RootOfTrustKeyText();

// Read once, at first use, and never changed.
const Proto::CryptoKey& RootOfTrustPublicKey();

// Record equality with the root key, key usages and unknown fields included.
bool IsRootOfTrustPublicKey(const Proto::CryptoKey& key);
bool IsRootOfTrustPublicKey(const Proto::CertifiedKeyPair& pair);

// The root key, a valid self-signature with it and the root role; on failure the reason is in `error`, which
// is cleared on success. The statement is decoded from the certificate unless given.
bool IsRootOfTrust(const Proto::Certificate& certificate, std::string& error,
                   const Proto::CertifiedPublicKey* statement = nullptr);

// False without a certifying signature; otherwise whether it verifies over the certificate data with the
// issuer certificate's key (an absent issuer certificate has no key and fails).
bool VerifyCertificateHashSig(const Proto::Certificate& certificate);
bool VerifyCertificateHashSigWithTrustedPubKey(const Proto::Certificate& certificate,
                                               const Proto::CryptoKey& trustedKey);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
