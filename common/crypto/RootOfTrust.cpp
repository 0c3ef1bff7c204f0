/*
 * Decides whether a certificate is the root of trust and whether its issuer signature verifies.
 * The built-in key is decoded once and shared by the key comparisons. The root check goes from key
 * to self-signature to role and stops at the first failure with its reason. Both signature checks
 * end in the same verification over the certificate data and differ only in where the key comes
 * from.
 */
#include "common/crypto/RootOfTrust.h"

#include "common/crypto/CertificateTexts.h"
#include "common/crypto/Signing.h"
#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

const Proto::CryptoKey& RootOfTrustPublicKey() {
  // Initialization of a local static is thread-safe, and if the lambda throws, the next call tries
  // again.
  static const Proto::CryptoKey key = [] {
    auto parsed = Proto::CreateFromBase64<Proto::CryptoKey>(RootOfTrustKeyText());
    if (!parsed) throw ApplicationError("No root-of-trust key is built in.");
    return *parsed;
  }();
  return key;
}

bool IsRootOfTrustPublicKey(const Proto::CryptoKey& key) {
  return Proto::ProtoBase::Equals(key, RootOfTrustPublicKey());
}

bool IsRootOfTrustPublicKey(const Proto::CertifiedKeyPair& pair) {
  return IsRootOfTrustPublicKey(pair.key_pair().public_key());
}

bool IsRootOfTrust(const Proto::Certificate& certificate, std::string& error,
                   const Proto::CertifiedPublicKey* statement) {
  // Key and role are read from the caller's statement when there is one, so it must be the
  // statement decoded from this same certificate.
  const Proto::CertifiedPublicKey decoded =
      statement != nullptr ? *statement : Proto::Records::Certificate::AsCertifiedPublicKey(certificate);
  if (!IsRootOfTrustPublicKey(decoded.public_key())) {
    error = "The top certificate's key is not the root of trust.";
    return false;
  }
  // The key was matched with the root key above, so this verifies against the root key itself.
  if (!VerifyCertificateHashSigWithTrustedPubKey(certificate, decoded.public_key())) {
    error = "The root certificate is not signed with the root-of-trust key.";
    return false;
  }
  if (decoded.key_role() != Proto::Const::KeyRole::CA::Root) {
    error = CertificateTexts::Mismatch("The root certificate's key role is \"", decoded.key_role(),
                                       Proto::Const::KeyRole::CA::Root);
    return false;
  }
  error.clear();
  return true;
}

// The issuer's key comes from inside the certificate, so true ties the certificate to that issuer
// without saying that the issuer is trusted.
bool VerifyCertificateHashSig(const Proto::Certificate& certificate) {
  if (!certificate.has_certifying_sig() || !certificate.certifying_sig().has_sig_certificate()) return false;
  return VerifyCertificateHashSigWithTrustedPubKey(
      certificate, Proto::Records::Certificate::PublicKey(certificate.certifying_sig().sig_certificate()));
}

bool VerifyCertificateHashSigWithTrustedPubKey(const Proto::Certificate& certificate,
                                               const Proto::CryptoKey& trustedKey) {
  if (!certificate.has_certifying_sig()) return false;
  return VerifyHashSig(certificate.certificate_data(), certificate.certifying_sig().hash_sig(), trustedKey);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
