#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "common/crypto/CertContext.h"
#include "common/proto/Certificates.h"

// Whether a certificate, a certified key pair or a certified signature can be trusted: chain validation with
// the process-wide cache, plus requirements on the chain's key-role path and on its user, domain and
// application subjects. A failed check never raises; the context holds the reason. Every form raises alike on
// certificate data that cannot be read: ApplicationError when a statement is not tagged as a certified public
// key, ParseError when an encoding is broken, and the signature check's own errors for a signature type or
// key it cannot use.
namespace Vorkel::Common::Crypto::CryptoUtils {

using Requirement = std::optional<std::string_view>;

bool VerifyCertificate(const Proto::Certificate* certificate, Certificate::CertContext& context);
bool VerifyCertificate(const Proto::Certificate* certificate, Requirement keyRolePath,
                       Certificate::CertContext& context);
// An absent requirement is none; an empty text is a requirement like any other. A user requirement also
// requires the chain's domain to be the user's domain part.
bool VerifyCertificate(const Proto::Certificate* certificate, Requirement keyRolePath, Requirement user,
                       Requirement domain, Requirement app, Certificate::CertContext& context);

// The pair's public key must be the certified one; then the chain.
bool VerifyCertifiedKeyPair(const Proto::CertifiedKeyPair& pair, Certificate::CertContext& context);
// The chain and requirements first, then the key match.
bool VerifyCertifiedKeyPair(const Proto::CertifiedKeyPair& pair, Requirement keyRolePath, Requirement user,
                            Requirement domain, Requirement app, Certificate::CertContext& context);

// The signature over the data with the signer certificate's key, then that certificate's chain. A signature
// without a signer certificate fails.
bool VerifyCertifiedSig(std::span<const uint8_t> data, const Proto::CertifiedSig& sig,
                        Certificate::CertContext& context, Requirement keyRolePath = std::nullopt);
bool VerifyCertSignedBytes(const Proto::CertSignedBytes& record, Certificate::CertContext& context,
                           Requirement keyRolePath = std::nullopt);
bool VerifySignedBytesWithCertificate(const Proto::SignedBytes& record, const Proto::Certificate& certificate,
                                      Certificate::CertContext& context);

// The context's IsValid after a full report of the chain in its Explanation.
bool ExplainCertificate(const Proto::Certificate* certificate, Certificate::CertContext& context);

// Named role checks: each requires its own key-role path and passes its texts as requirements.
bool IsValidReputationTokenSigner(const Proto::Certificate& certificate, Certificate::CertContext& context);
bool IsValidReputationTokenSigner(const Proto::CertifiedKeyPair& pair, Certificate::CertContext& context);
bool IsValidEnclaveRead(const Proto::Certificate& certificate, std::string_view domain,
                        Certificate::CertContext& context);
bool IsValidEnclaveRead(const Proto::CertifiedKeyPair& pair, std::string_view domain,
                        Certificate::CertContext& context);
bool IsValidEmailerRead(const Proto::Certificate& certificate, std::string_view domain,
                        Certificate::CertContext& context);
bool IsValidEmailerRead(const Proto::CertifiedKeyPair& pair, std::string_view domain,
                        Certificate::CertContext& context);
bool IsValidDomainAccounts(const Proto::CertifiedKeyPair& pair, std::string_view domain,
                           Certificate::CertContext& context);
bool IsValidAccountCertificate(const Proto::Certificate& certificate, std::string_view user,
                               Certificate::CertContext& context);
bool IsValidAccountCertificate(const Proto::CertifiedKeyPair& pair, std::string_view user,
                               Certificate::CertContext& context);
bool IsValidMobileTunnelReceiver(const Proto::Certificate& certificate, std::string_view user,
                                 Certificate::CertContext& context);
bool IsValidMobileTunnelReceiver(const Proto::CertifiedKeyPair& pair, std::string_view user,
                                 Certificate::CertContext& context);
bool IsValidMobileApiAccess(const Proto::Certificate& certificate, std::string_view user,
                            Certificate::CertContext& context);
bool IsValidMobileApiAccess(const Proto::CertifiedKeyPair& pair, std::string_view user,
                            Certificate::CertContext& context);
bool IsValidMobileAsymKeyWrap(const Proto::Certificate& certificate, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);
bool IsValidMobileAsymKeyWrap(const Proto::CertifiedKeyPair& pair, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);
bool IsValidClientApiAccess(const Proto::Certificate& certificate, std::string_view user,
                            std::string_view app, Certificate::CertContext& context);
bool IsValidClientApiAccess(const Proto::CertifiedKeyPair& pair, std::string_view user, std::string_view app,
                            Certificate::CertContext& context);
bool IsValidClientDataSign(const Proto::Certificate& certificate, std::string_view user, std::string_view app,
                           Certificate::CertContext& context);
bool IsValidClientDataSign(const Proto::CertifiedKeyPair& pair, std::string_view user, std::string_view app,
                           Certificate::CertContext& context);
bool IsValidClientMessageRead(const Proto::Certificate& certificate, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);
bool IsValidClientMessageRead(const Proto::CertifiedKeyPair& pair, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);
bool IsValidClientMessageSign(const Proto::Certificate& certificate, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);
bool IsValidClientMessageSign(const Proto::CertifiedKeyPair& pair, std::string_view user,
                              std::string_view app, Certificate::CertContext& context);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
