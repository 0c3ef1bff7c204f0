/*
 * Wraps a service configuration in a signed base64 record and opens such a record again. Signing
 * turns the configuration into JSON, the JSON into a text record, and signs that record with the
 * given key pair. Verification runs the other way and stops at the first failure, in a fixed
 * order: the record, its signature, the signer's domain, the signer's key role, and last the
 * domain that the configuration itself names.
 */
#include "platform/ConfigurationSigning.h"

#include "common/crypto/CertificateTexts.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/SharedUtils.h"
#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

using Vorkel::Proto::Discovery::VorkelConfiguration;

std::string SignVorkelConfiguration(const VorkelConfiguration& configuration,
                                    const Proto::CertifiedKeyPair& signer) {
  const auto text = Proto::Records::StringObject::CreateWithString(configuration.ToJson());
  return Proto::ProtoBase::GetBase64String(SignCertified(text, signer));
}

std::optional<VorkelConfiguration> VerifyVorkelConfiguration(std::string_view base64, std::string_view domain,
                                                             std::string& error) {
  const auto record = Proto::CreateFromBase64<Proto::CertSignedBytes>(base64);
  if (!record) {
    error = "There is no signed configuration.";
    return std::nullopt;
  }
  const bool domainIsAddress = Utils::SharedUtils::IsIpAddressV4(domain);
  Certificate::CertContext context;
  if (!VerifyCertSignedBytes(*record, context)) {
    error = "The configuration's signature does not verify: " + context.Error;
    return std::nullopt;
  }
  // The signature check fills the context, so it has to run first; a chain without a domain gives
  // empty text, which no non-empty domain equals.
  const std::string chainDomain = context.Subjects.Domain().value_or("");
  if (!domainIsAddress && chainDomain != domain) {
    error = CertificateTexts::Mismatch("The configuration is signed for the domain \"", chainDomain, domain,
                                       CertificateTexts::kConfigurationConnecting);
    return std::nullopt;
  }
  const std::string signerRole = context.KeyRole.value_or("");
  if (signerRole != Proto::Const::KeyRole::SharedKeyName::DomainServices) {
    error = CertificateTexts::Mismatch("The configuration's signer has the key role \"", signerRole,
                                       Proto::Const::KeyRole::SharedKeyName::DomainServices,
                                       CertificateTexts::kConfigurationConnecting);
    return std::nullopt;
  }
  // The JSON is parsed only after the signature and role checks, so text that fails them never
  // reaches the JSON parser.
  const auto text = Proto::CreateFromByteString<Proto::StringObject>(record->bytes());
  auto configuration = VorkelConfiguration::FromJson(text.value());
  const std::string configurationDomain = configuration.Domain.value_or("");
  if (!domainIsAddress && configurationDomain != domain) {
    error = CertificateTexts::Mismatch("The configuration names the domain \"", configurationDomain, domain,
                                       CertificateTexts::kConfigurationConnecting);
    return std::nullopt;
  }
  // Drops a reason left by an earlier call with the same variable.
  error.clear();
  return configuration;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
