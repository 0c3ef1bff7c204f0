/*
 * Decides whether certificates, certified key pairs and signatures hold up, with the verdict and
 * its reason left in the caller's CertContext. The basic step replaces that context and validates
 * the chain against the shared CertCache; the fuller forms then compare the key-role path and the
 * user, domain and application that validation found. Key pairs add a comparison of public keys,
 * and signatures are checked against the attached certificate's key before its chain is walked.
 * Because the context is replaced at the start of a validation, a stage that fails returns at once
 * so its reason is not lost. The named role checks at the end only fix a path and forward their
 * arguments.
 */
#include "common/crypto/CertificateVerification.h"

#include "common/crypto/CertificateTexts.h"
#include "common/crypto/SharedUtils.h"
#include "common/crypto/Signing.h"
#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Certificate::CertContext;
namespace Path = Proto::Const::KeyRolePath;

// Chain validation may already have set IsValid to true, so a later failed requirement has to take
// it back or the context would contradict the return value. The path and subjects found in the
// chain stay readable. The constant false lets callers fail in a single return.
bool Fail(CertContext& context, std::string error) {
  context.IsValid = false;
  context.Error = std::move(error);
  return false;
}

std::string Found(const std::optional<std::string>& value) { return value.value_or(""); }

// The missing certificate is ruled out first, so callers may use the pair's certificate after a
// true result. Only public keys are compared; the private key is not examined.
bool KeysMatch(const Proto::CertifiedKeyPair& pair) {
  return pair.has_certificate() &&
         Proto::ProtoBase::Equals(pair.key_pair().public_key(),
                                  Proto::Records::Certificate::PublicKey(pair.certificate()));
}

}  // namespace

// Replacing the context first lets a caller reuse one object for several checks without an old
// error or old subjects showing through. A null certificate is left to Validate to judge.
bool VerifyCertificate(const Proto::Certificate* certificate, CertContext& context) {
  context = CertContext();
  context.Validate(certificate, Certificate::CertCache::Instance());
  return context.IsValid;
}

bool VerifyCertificate(const Proto::Certificate* certificate, Requirement keyRolePath, CertContext& context) {
  return VerifyCertificate(certificate, keyRolePath, std::nullopt, std::nullopt, std::nullopt, context);
}

// The requirements are views that are read after the context has been replaced, so they must not
// point into that same context. Checks run in the order chain, path, user, domain, application,
// and the first failure supplies the error.
bool VerifyCertificate(const Proto::Certificate* certificate, Requirement keyRolePath, Requirement user,
                       Requirement domain, Requirement app, CertContext& context) {
  if (!VerifyCertificate(certificate, context)) return false;
  // An absent path is compared as empty text here. The subject checks below differ: an absent
  // subject fails even when the required text is empty.
  if (keyRolePath && *keyRolePath != Found(context.KeyRolePath)) {
    return Fail(context, CertificateTexts::Mismatch("The chain's key-role path is \"",
                                                    Found(context.KeyRolePath), *keyRolePath));
  }
  // This is an owning copy because it may later take over the user's domain, whose variable ends
  // with the block below.
  std::optional<std::string> requiredDomain = domain ? std::optional<std::string>(*domain) : std::nullopt;
  if (user) {
    const auto chainUser = context.Subjects.User();
    if (!chainUser || *chainUser != *user) {
      return Fail(context, CertificateTexts::Mismatch("The chain's user is \"", Found(chainUser), *user));
    }
    std::optional<std::string> name;
    std::optional<std::string> userDomain;
    // Parsing follows the match with the chain's user, so a malformed name gets this error only if
    // the chain carries that very text. Success is relied on to fill userDomain, which is
    // dereferenced next.
    if (!Utils::SharedUtils::ParseFullUserName(*user, name, userDomain)) {
      return Fail(context,
                  "The required user \"" + std::string(*user) + "\" is not of the form user@domain.");
    }
    // The caller's two requirements must agree with each other before the chain's domain is looked
    // at. User "u@d1" with domain "d2" gives: The domain "d2" was given, but the domain of the
    // user "u@d1" is required.
    if (domain && *domain != *userDomain) {
      return Fail(context, CertificateTexts::Mismatch("The domain \"", *domain, *user,
                                                      CertificateTexts::kUserDomainConnecting));
    }
    // From here a required user implies a required domain, even when the caller gave none.
    requiredDomain = userDomain;
  }
  if (requiredDomain) {
    const auto chainDomain = context.Subjects.Domain();
    if (!chainDomain || *chainDomain != *requiredDomain) {
      return Fail(context, CertificateTexts::Mismatch("The chain's domain is \"", Found(chainDomain),
                                                      *requiredDomain));
    }
  }
  if (app) {
    const auto chainApp = context.Subjects.App();
    if (!chainApp || *chainApp != *app) {
      return Fail(context,
                  CertificateTexts::Mismatch("The chain's application is \"", Found(chainApp), *app));
    }
  }
  return true;
}

// With the keys compared first, a mismatched pair never reaches chain validation, and its context
// holds no path or subjects. A pair without a certificate gets the same error text.
bool VerifyCertifiedKeyPair(const Proto::CertifiedKeyPair& pair, CertContext& context) {
  context = CertContext();
  if (!KeysMatch(pair)) return Fail(context, "The key pair's public key is not the certified key.");
  context.Validate(&pair.certificate(), Certificate::CertCache::Instance());
  return context.IsValid;
}

bool VerifyCertifiedKeyPair(const Proto::CertifiedKeyPair& pair, Requirement keyRolePath, Requirement user,
                            Requirement domain, Requirement app, CertContext& context) {
  // Protobuf returns an empty default message for an unset field, so absence is passed on as a
  // null pointer instead of as an empty certificate.
  const Proto::Certificate* certificate = pair.has_certificate() ? &pair.certificate() : nullptr;
  if (!VerifyCertificate(certificate, keyRolePath, user, domain, app, context)) return false;
  // This runs last, so when both the chain and the key are wrong the chain's reason is the one
  // reported. After a failure here the context still holds the path and subjects of a chain that
  // did validate.
  if (!KeysMatch(pair)) return Fail(context, "The certificate does not certify the key pair's public key.");
  return true;
}

// The first step only proves that the key in the attached certificate signed the data, and anyone
// can attach a certificate of their own. The chain check that follows, with the path if one is
// given, is what ties that key to the hierarchy, so neither step can stand alone.
bool VerifyCertifiedSig(std::span<const uint8_t> data, const Proto::CertifiedSig& sig, CertContext& context,
                        Requirement keyRolePath) {
  context = CertContext();
  if (!sig.has_sig_certificate()) return Fail(context, "The signature names no signer certificate.");
  if (!VerifyHashSig(data, sig.hash_sig(), Proto::Records::Certificate::PublicKey(sig.sig_certificate()))) {
    return Fail(context, "The signature does not verify with the signer's key.");
  }
  return VerifyCertificate(&sig.sig_certificate(), keyRolePath, context);
}

bool VerifyCertSignedBytes(const Proto::CertSignedBytes& record, CertContext& context,
                           Requirement keyRolePath) {
  // This branch returns before VerifyCertifiedSig can reset the context, so it has to clear old
  // results itself.
  if (!record.has_sig()) {
    context = CertContext();
    return Fail(context, "The signed record carries no signature.");
  }
  return VerifyCertifiedSig(AsBytes(record.bytes()), record.sig(), context, keyRolePath) && context.IsValid;
}

// The bare signature is joined with the separately supplied certificate and then takes the same
// route as a certified one. No key-role path is required, so a caller that cares about the
// signer's role must check the context's path afterwards.
bool VerifySignedBytesWithCertificate(const Proto::SignedBytes& record, const Proto::Certificate& certificate,
                                      CertContext& context) {
  return VerifyCertifiedSig(AsBytes(record.bytes()),
                            Proto::Records::CertifiedSig::Create(record.sig(), certificate), context) &&
         context.IsValid;
}

// Unlike the verifying forms, this one hands no cache to the context.
bool ExplainCertificate(const Proto::Certificate* certificate, CertContext& context) {
  context = CertContext();
  context.Explain(certificate);
  return context.IsValid;
}

// Each use defines two overloads. The one taking a key pair also demands that the pair's public
// key is the certified one.
#define TAVRI_ROLE_CHECK_NONE(Name, PathText)                                                            \
  bool Name(const Proto::Certificate& certificate, CertContext& context) {                               \
    return VerifyCertificate(&certificate, PathText, std::nullopt, std::nullopt, std::nullopt, context); \
  }                                                                                                      \
  bool Name(const Proto::CertifiedKeyPair& pair, CertContext& context) {                                 \
    return VerifyCertifiedKeyPair(pair, PathText, std::nullopt, std::nullopt, std::nullopt, context);    \
  }

TAVRI_ROLE_CHECK_NONE(IsValidReputationTokenSigner, Path::ReputationTokenSigner)

bool IsValidEnclaveRead(const Proto::Certificate& certificate, std::string_view domain,
                        CertContext& context) {
  // Only the domain is required, so a user or application found in the chain does not affect the
  // result.
  return VerifyCertificate(&certificate, Path::EnclaveRead, std::nullopt, domain, std::nullopt, context);
}
bool IsValidEnclaveRead(const Proto::CertifiedKeyPair& pair, std::string_view domain, CertContext& context) {
  return VerifyCertifiedKeyPair(pair, Path::EnclaveRead, std::nullopt, domain, std::nullopt, context);
}
bool IsValidEmailerRead(const Proto::Certificate& certificate, std::string_view domain,
                        CertContext& context) {
  return VerifyCertificate(&certificate, Path::EmailerRead, std::nullopt, domain, std::nullopt, context);
}
bool IsValidEmailerRead(const Proto::CertifiedKeyPair& pair, std::string_view domain, CertContext& context) {
  return VerifyCertifiedKeyPair(pair, Path::EmailerRead, std::nullopt, domain, std::nullopt, context);
}
bool IsValidDomainAccounts(const Proto::CertifiedKeyPair& pair, std::string_view domain,
                           CertContext& context) {
  return VerifyCertifiedKeyPair(pair, Path::DomainAccounts, std::nullopt, domain, std::nullopt, context);
}

// The domain is left absent because VerifyCertificate derives it from the user. The user is always
// passed as a present requirement, so an empty text does not switch the check off.
#define TAVRI_ROLE_CHECK_USER(Name, PathText)                                                     \
  bool Name(const Proto::Certificate& certificate, std::string_view user, CertContext& context) { \
    return VerifyCertificate(&certificate, PathText, user, std::nullopt, std::nullopt, context);  \
  }                                                                                               \
  bool Name(const Proto::CertifiedKeyPair& pair, std::string_view user, CertContext& context) {   \
    return VerifyCertifiedKeyPair(pair, PathText, user, std::nullopt, std::nullopt, context);     \
  }

// These roles are bound to a user alone. The roles defined after them take an application too,
// which must match the chain's application exactly in addition to the user and the derived domain.
TAVRI_ROLE_CHECK_USER(IsValidAccountCertificate, Path::Account)
TAVRI_ROLE_CHECK_USER(IsValidMobileTunnelReceiver, Path::MobileTunnelReceiver)
TAVRI_ROLE_CHECK_USER(IsValidMobileApiAccess, Path::MobileApiAccess)

#define TAVRI_ROLE_CHECK_USER_APP(Name, PathText)                                               \
  bool Name(const Proto::Certificate& certificate, std::string_view user, std::string_view app, \
            CertContext& context) {                                                             \
    return VerifyCertificate(&certificate, PathText, user, std::nullopt, app, context);         \
  }                                                                                             \
  bool Name(const Proto::CertifiedKeyPair& pair, std::string_view user, std::string_view app,   \
            CertContext& context) {                                                             \
    return VerifyCertifiedKeyPair(pair, PathText, user, std::nullopt, app, context);            \
  }

TAVRI_ROLE_CHECK_USER_APP(IsValidMobileAsymKeyWrap, Path::MobileAsymKeyWrap)
TAVRI_ROLE_CHECK_USER_APP(IsValidClientApiAccess, Path::ClientApiAccess)
TAVRI_ROLE_CHECK_USER_APP(IsValidClientDataSign, Path::ClientDataSign)
TAVRI_ROLE_CHECK_USER_APP(IsValidClientMessageRead, Path::ClientMessageRead)
TAVRI_ROLE_CHECK_USER_APP(IsValidClientMessageSign, Path::ClientMessageSign)

}  // namespace Vorkel::Common::Crypto::CryptoUtils
