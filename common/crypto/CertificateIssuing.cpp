/*
 * Builds certified key pairs and signing requests, and reads such material back from files. Each
 * newly certified pair, self-signed or not, ends in SignedCertificateFor, which signs the
 * statement bytes that the certificate already holds. Signing requests take another path: the
 * requester's own key signs the serialized statement, and the checks decode the statement from
 * those same bytes before comparing it with the caller's requirements. The loaders read through
 * ReadWholeFile, then decrypt or decode, and only the LoadAndVerify forms go on to chain
 * validation. Nothing is kept between calls; results also travel through the caller's statement,
 * error and context.
 */
#include "common/crypto/CertificateIssuing.h"

#include <fstream>

#include "common/crypto/CertificateTexts.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/Signing.h"
#include "common/crypto/StringExtensions.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Proto::Instant;

// Certificate material is small; anything larger is not such a file and is not read into memory.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("The file " + path + " cannot be opened.");
  // The extra byte makes an oversized file detectable without asking for its size: the limit is
  // 1048576 bytes, so a longer file yields a count of 1048577 and is refused below, while a file
  // of exactly 1048576 bytes passes.
  std::string content(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
  file.read(content.data(), kMaxFileBytes + 1);
  // A file shorter than the buffer sets the end and fail bits, which is the normal outcome here,
  // so only the bad bit counts as a read error. An empty file gives an empty string.
  if (file.bad()) throw std::runtime_error("The file " + path + " cannot be read.");
  if (file.gcount() > kMaxFileBytes) throw std::runtime_error("The file " + path + " is too large.");
  content.resize(static_cast<size_t>(file.gcount()));
  return content;
}

Proto::CertifiedKeyPair SignedCertificateFor(Proto::CryptoKeyPair pair,
                                             const Proto::CertifiedPublicKey& statement,
                                             const Proto::CryptoKey& signingKey,
                                             const std::optional<Proto::Certificate>& issuer) {
  // The statement must be final at this point, public key included, because the signature covers
  // the bytes stored in the certificate and not the statement object.
  auto certificate = Proto::Records::Certificate::Create(statement);
  *certificate.mutable_certifying_sig() = SignCertified(certificate.certificate_data(), signingKey, issuer);
  return Proto::Records::CertifiedKeyPair::Create(std::move(pair), certificate);
}

constexpr std::string_view kLoadClosing = ")";

}  // namespace

// The caller's statement is changed: a public key already in it is replaced by the fresh one, and
// its other fields are certified as they stand.
Proto::CertifiedKeyPair GetRandomCertifiedKeyPair(const Proto::CryptoKey& issuerPrivateKey,
                                                  const Proto::Certificate& issuerCertificate,
                                                  Proto::CertifiedPublicKey& statement, bool hybrid) {
  auto pair = GetRandomAsymCryptoKeyPair(hybrid);
  *statement.mutable_public_key() = pair.public_key();
  return SignedCertificateFor(std::move(pair), statement, issuerPrivateKey, issuerCertificate);
}

// The start lies ten minutes back, so a verifier whose clock runs a few minutes behind still finds
// the certificate in force. The end is not compared with the current time, so a past one is signed
// as well.
Proto::CertifiedKeyPair GetRandomCertifiedKeyPair(const Proto::CryptoKey& issuerPrivateKey,
                                                  const Proto::Certificate& issuerCertificate,
                                                  std::string_view subjectName, std::string_view subjectType,
                                                  std::string_view keyRole, Instant notAfter, bool hybrid) {
  Proto::CertifiedPublicKey statement;
  statement.set_subject_name(std::string(subjectName));
  statement.set_subject_type(std::string(subjectType));
  statement.set_key_role(std::string(keyRole));
  *statement.mutable_not_before() = Proto::ToTimestamp(Proto::Now() - std::chrono::minutes(10));
  *statement.mutable_not_after() = Proto::ToTimestamp(notAfter);
  return GetRandomCertifiedKeyPair(issuerPrivateKey, issuerCertificate, statement, hybrid);
}

// The pair's own private key signs, and no issuer certificate is passed along. Subject name,
// subject type and both validity bounds stay unset in the statement.
Proto::CertifiedKeyPair GetSelfSignedKeyPair(const Proto::CryptoKeyPair& pair, std::string_view keyRole) {
  Proto::CertifiedPublicKey statement;
  *statement.mutable_public_key() = pair.public_key();
  statement.set_key_role(std::string(keyRole));
  return SignedCertificateFor(pair, statement, pair.private_key(), std::nullopt);
}

Proto::CertifiedKeyPair GetRandomSelfSignedKeyPair(std::string_view keyRole) {
  return GetSelfSignedKeyPair(GetRandomAsymCryptoKeyPair(false), keyRole);
}

Proto::CertificateSigningRequest CreateCertificateSigningRequest(const Proto::CryptoKeyPair& pair,
                                                                 std::string_view keyRole,
                                                                 std::string_view subjectName,
                                                                 std::string_view subjectType,
                                                                 Instant notAfter) {
  const auto statement = Proto::Records::CertifiedPublicKey::Create(pair.public_key(), keyRole, subjectName,
                                                                    subjectType, notAfter);
  Proto::CertificateSigningRequest request;
  // The signature below is made over this stored field, so signer and verifier work on identical
  // bytes and nothing depends on the statement being encoded the same way twice.
  request.set_certificate_data(Proto::ProtoBase::GetByteString(Proto::Records::TypedData::Create(statement)));
  *request.mutable_self_signing_sig() = Sign(request.certificate_data(), pair.private_key());
  return request;
}

// Success shows that the requester holds the private key belonging to the named public key. It
// says nothing about whether the requester is entitled to the name, type or role in the statement.
bool VerifyCertificateSigningRequest(const Proto::CertificateSigningRequest& request,
                                     Proto::CertifiedPublicKey& statement, std::string& error) {
  // The statement has to be decoded before the signature is checked, since it supplies the
  // verifying key. It is therefore filled in on failure too, and a caller must not act on it
  // unless the result is true.
  statement = Proto::Records::CertificateTypedData::AsCertifiedPublicKey(
      Proto::CreateFromByteString<Proto::TypedData>(request.certificate_data()));
  error.clear();
  if (request.has_self_signing_sig() &&
      VerifyHashSig(request.certificate_data(), request.self_signing_sig(), statement.public_key())) {
    return true;
  }
  error = "The signing request is not signed with the key it names.";
  return false;
}

bool VerifyCertificateSigningRequest(const Proto::CertificateSigningRequest& request,
                                     Proto::CertifiedPublicKey& statement, std::string& error,
                                     std::optional<std::string_view> keyRole,
                                     std::optional<std::string_view> subjectName,
                                     std::optional<std::string_view> subjectType, Instant now) {
  if (!VerifyCertificateSigningRequest(request, statement, error)) return false;
  const Instant start = Proto::Records::CertifiedPublicKey::NotBeforeOrMax(statement);
  const Instant end = Proto::Records::CertifiedPublicKey::NotAfterOrMin(statement);
  // With now at 12:00:00, an end of 12:00:59 is refused and one of 12:01:00 is accepted.
  if (end < now + kMinRemainingValidity) {
    error = "The requested certificate would expire within a minute.";
    return false;
  }
  // This comes before the length check because a negative span would pass that one. An end equal
  // to the start is let through, and the start itself may lie in the future.
  if (end < start) {
    error = "The requested certificate would end before it starts.";
    return false;
  }
  // Exactly 7306 days is allowed. CreateCertificateSigningRequest starts the window five minutes
  // back, so a request made there with an end 7306 days from now spans five minutes too many and
  // fails.
  if (end - start > kMaxRequestedValidity) {
    error = "The requested certificate would be valid for longer than 7306 days.";
    return false;
  }
  // The comparison is exact, including case. A requested role "A" where "B" is needed gives: The
  // requested key role is "A", but "B" is required.
  if (keyRole && *keyRole != statement.key_role()) {
    error = CertificateTexts::Mismatch("The requested key role is \"", statement.key_role(), *keyRole);
    return false;
  }
  if (subjectName && *subjectName != statement.subject_name()) {
    error = CertificateTexts::Mismatch("The requested subject name is \"", statement.subject_name(),
                                       *subjectName);
    return false;
  }
  if (subjectType && *subjectType != statement.subject_type()) {
    error = CertificateTexts::Mismatch("The requested subject type is \"", statement.subject_type(),
                                       *subjectType);
    return false;
  }
  return true;
}

// The pair is wrapped in a list of one element, the shape that PasswordDecryptCertifiedKeyPair
// expects when it takes the first item.
Proto::PasswordEncryptedBytes PasswordEncryptCertifiedKeyPair(
    const Proto::CertifiedKeyPair& pair, std::string_view password,
    const google::protobuf::MessageLite* associatedData) {
  return PasswordEncryptTypedData(
      Proto::Records::TypedDataList::Create(Proto::Records::TypedData::Create(pair)), password,
      associatedData);
}

Proto::CertifiedKeyPair PasswordDecryptCertifiedKeyPair(Proto::PasswordEncryptedBytes& record,
                                                        std::string_view password,
                                                        std::span<const uint8_t> associatedData) {
  const auto list = PasswordDecryptTypedData(record, password, associatedData);
  // Protobuf does not turn an out-of-range index into a catchable exception, so the empty list is
  // caught before the access. Items after the first are ignored.
  if (list.items().empty()) throw std::out_of_range("The decrypted list holds no certified key pair.");
  return Proto::Records::CertificateTypedData::AsCertifiedKeyPair(list.items(0));
}

// The key pair and the certificate are joined without comparing their public keys;
// LoadAndVerifyCertifiedKeyPair makes that comparison. An unreadable file raises an exception, so
// an empty result does not stand for a missing file.
std::optional<Proto::CertifiedKeyPair> LoadCertifiedKeyPair(const std::string& keyPairPath,
                                                            std::string_view password,
                                                            const std::string& certificatePath) {
  auto record = Proto::CreateFromByteString<Proto::PasswordEncryptedBytes>(ReadWholeFile(keyPairPath));
  const auto pair = PasswordDecryptCryptoKeyPair(record, password);
  const auto certificate = Proto::CreateFromBase64<Proto::Certificate>(ReadWholeFile(certificatePath));
  if (!certificate) return std::nullopt;
  return Proto::Records::CertifiedKeyPair::Create(pair, *certificate);
}

Proto::CertifiedKeyPair LoadAndVerifyCertifiedKeyPair(const std::string& keyPairPath,
                                                      std::string_view password,
                                                      const std::string& certificatePath,
                                                      Certificate::CertContext& context) {
  const auto pair = LoadCertifiedKeyPair(keyPairPath, password, certificatePath);
  if (!pair || !VerifyCertifiedKeyPair(*pair, context)) {
    // Without a certificate the verification above was skipped and the context still holds
    // whatever the caller left in it, so the reason must not be taken from there.
    const std::string reason =
        pair ? context.Error : std::string("the certificate file holds no certificate");
    throw ApplicationError("The certified key pair does not verify (" + reason + std::string(kLoadClosing));
  }
  return *pair;
}

Proto::Certificate LoadAndVerifyCertificate(const std::string& certificatePath,
                                            Certificate::CertContext& context) {
  const auto certificate = Proto::CreateFromBase64<Proto::Certificate>(ReadWholeFile(certificatePath));
  // A blank file is passed on as a null pointer so that validation supplies the reason. The
  // dereference at the end relies on a null certificate being judged invalid.
  if (!VerifyCertificate(certificate ? &*certificate : nullptr, context)) {
    throw ApplicationError("The certificate does not verify (" + context.Error + std::string(kLoadClosing));
  }
  return *certificate;
}

// "x@ Example " gives "example", while "x" and "x@y@z" give none. For "x@" the part after the sign
// is empty but still counts as present, so callers must tell an empty domain from an absent one.
std::optional<std::string> GetDomain(std::string_view text) {
  const auto at = text.find('@');
  if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  return Extensions::StringExtensions::TrimToLower(text.substr(at + 1));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
