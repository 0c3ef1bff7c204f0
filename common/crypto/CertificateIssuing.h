#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/crypto/CertContext.h"
#include "common/proto/Certificates.h"
#include "common/proto/PasswordEncryption.h"

// Issuing certified key pairs, self-signed pairs and signing requests, and loading certificate material from
// files.
namespace Vorkel::Common::Crypto::CryptoUtils {

// The longest validity a signing request may ask for, and how long a requested certificate must still run.
inline constexpr auto kMaxRequestedValidity = std::chrono::days(7306);
inline constexpr auto kMinRemainingValidity = std::chrono::minutes(1);

// A fresh pair (hybrid P-256 + ML-KEM-768 when asked), its key set into the caller's statement, certified by
// the issuer. Neither the issuer nor the statement is checked here; the chain walk judges them.
Proto::CertifiedKeyPair GetRandomCertifiedKeyPair(const Proto::CryptoKey& issuerPrivateKey,
                                                  const Proto::Certificate& issuerCertificate,
                                                  Proto::CertifiedPublicKey& statement, bool hybrid);
// Valid from ten minutes ago until the given end.
Proto::CertifiedKeyPair GetRandomCertifiedKeyPair(const Proto::CryptoKey& issuerPrivateKey,
                                                  const Proto::Certificate& issuerCertificate,
                                                  std::string_view subjectName, std::string_view subjectType,
                                                  std::string_view keyRole, Proto::Instant notAfter,
                                                  bool hybrid);

// Self-signed, without a validity window: with the root-of-trust pair and the root role, a root certificate.
Proto::CertifiedKeyPair GetSelfSignedKeyPair(const Proto::CryptoKeyPair& pair, std::string_view keyRole);
Proto::CertifiedKeyPair GetRandomSelfSignedKeyPair(std::string_view keyRole);

// The statement of the pair's public key (valid from five minutes ago until the end), signed with its private
// key.
Proto::CertificateSigningRequest CreateCertificateSigningRequest(const Proto::CryptoKeyPair& pair,
                                                                 std::string_view keyRole,
                                                                 std::string_view subjectName,
                                                                 std::string_view subjectType,
                                                                 Proto::Instant notAfter);
// Whether the request is signed with the key it names. The statement is handed out; the error is empty on
// success. A request without its signature fails with an error text.
bool VerifyCertificateSigningRequest(const Proto::CertificateSigningRequest& request,
                                     Proto::CertifiedPublicKey& statement, std::string& error);
// Also the validity window (runs at least a minute more, ends after it starts, spans at most 7306 days) and
// the given requirements; an absent requirement is not checked.
bool VerifyCertificateSigningRequest(const Proto::CertificateSigningRequest& request,
                                     Proto::CertifiedPublicKey& statement, std::string& error,
                                     std::optional<std::string_view> keyRole,
                                     std::optional<std::string_view> subjectName,
                                     std::optional<std::string_view> subjectType,
                                     Proto::Instant now = Proto::Now());

Proto::PasswordEncryptedBytes PasswordEncryptCertifiedKeyPair(
    const Proto::CertifiedKeyPair& pair, std::string_view password,
    const google::protobuf::MessageLite* associatedData = nullptr);
// The first element of the decrypted list: an empty list is std::out_of_range, another data type an
// ApplicationError.
Proto::CertifiedKeyPair PasswordDecryptCertifiedKeyPair(Proto::PasswordEncryptedBytes& record,
                                                        std::string_view password,
                                                        std::span<const uint8_t> associatedData = {});

// The key-pair file holds an encoded PasswordEncryptedBytes, the certificate file the base64 text of a
// Certificate. None when the certificate file is blank. Nothing is verified.
std::optional<Proto::CertifiedKeyPair> LoadCertifiedKeyPair(const std::string& keyPairPath,
                                                            std::string_view password,
                                                            const std::string& certificatePath);
// Raise an ApplicationError carrying the validation's reason unless the material verifies.
Proto::CertifiedKeyPair LoadAndVerifyCertifiedKeyPair(const std::string& keyPairPath,
                                                      std::string_view password,
                                                      const std::string& certificatePath,
                                                      Certificate::CertContext& context);
Proto::Certificate LoadAndVerifyCertificate(const std::string& certificatePath,
                                            Certificate::CertContext& context);

// The trimmed, lower-cased part after the one '@'; none unless there is exactly one.
std::optional<std::string> GetDomain(std::string_view text);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
