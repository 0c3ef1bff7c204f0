/*
 * Signs configurations with a test certificate chain and checks what verification answers. The
 * fixture issues a domain-services key for example.org; the tests sign with it, with a key of
 * another role or with one outside the chain, and also alter the record or the requested domain.
 * Refusals go through one table that compares the exact reason, and a helper checks that each
 * reason reads as one sentence.
 */
#include "platform/ConfigurationSigning.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/KeyGeneration.h"

#include "common/crypto/testdata/roots/TestHierarchy.h"
#include "common/proto/Const.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Issue;
using Vorkel::Proto::Discovery::VorkelConfiguration;
namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;
namespace ServiceType = Proto::Const::ServiceType;

class ConfigurationSigningTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  // Declared after chain_ because members initialise in order of declaration and this one reads
  // chain_.domain.
  Proto::CertifiedKeyPair services_ =
      Issue(chain_.domain, Role::SharedKeyName::DomainServices, Type::Domain, "example.org");

  static VorkelConfiguration Configuration(std::string domain) {
    VorkelConfiguration configuration;
    configuration.Domain = std::move(domain);
    configuration.SetServiceUri(std::string(ServiceType::TunnelService), "https://relay.example.org/");
    return configuration;
  }
};

TEST_F(ConfigurationSigningTest, SignedConfigurationOfItsDomainVerifies) {
  const std::string signed_ = SignVorkelConfiguration(Configuration("example.org"), services_);
  // Starts non-empty so that the check for empty text below shows that success clears the
  // variable.
  std::string error = "stale";
  const auto configuration = VerifyVorkelConfiguration(signed_, "example.org", error);
  ASSERT_TRUE(configuration.has_value()) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(configuration->TunnelServiceUri(), "https://relay.example.org/");
}

// A reason shown to a person: capitalised, one full stop at the very end outside the quoted values, quotes
// in pairs, and the required value named once.
::testing::AssertionResult IsWholeSentence(const std::string& text) {
  // The cast is needed because std::isupper is undefined for negative char values other than EOF.
  if (text.empty() || !std::isupper(static_cast<unsigned char>(text.front()))) {
    return ::testing::AssertionFailure() << "does not start with a capital: " << text;
  }
  bool quoted = false;
  size_t stops = 0;
  // Full stops count only outside quotes: with "example.org" and "other.org" quoted in a reason,
  // the stops inside the names are skipped and only the closing one is counted.
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '.' && !quoted) ++stops;
  }
  if (quoted) return ::testing::AssertionFailure() << "leaves a quote open: " << text;
  if (stops != 1 || text.back() != '.') {
    return ::testing::AssertionFailure() << "is not one sentence ending in a full stop: " << text;
  }
  // The first and last occurrence coincide when the phrase occurs once, and both are npos when it
  // is missing, so only a repeat fails.
  if (text.find(" is required") != text.rfind(" is required")) {
    return ::testing::AssertionFailure() << "says twice what is required: " << text;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ConfigurationSigningTest, EveryRefusalExplainsItselfInOneSentence) {
  const std::string good = SignVorkelConfiguration(Configuration("example.org"), services_);
  auto record = *Proto::CreateFromBase64<Proto::CertSignedBytes>(good);
  // Flips the lowest bit of the last signed byte and leaves the signature as it was, so the two no
  // longer match.
  record.mutable_bytes()->back() ^= 0x01;
  const std::string tampered = Proto::ProtoBase::GetBase64String(record);
  // Works on the record already changed above, so the expected reason also shows that a missing
  // signature is reported ahead of a mismatch.
  record.clear_sig();
  const std::string unsigned_ = Proto::ProtoBase::GetBase64String(record);
  // Has the right key role but a self-signed certificate, so the refusal comes from the chain and
  // not from the role.
  const auto strayServices =
      GetSelfSignedKeyPair(GetRandomAsymCryptoKeyPair(false), Role::SharedKeyName::DomainServices);
  struct Case {
    const char* name;
    std::string text;
    std::string domain;
    std::string error;
  };
  // A case shows the reason of the first check that fails: good has example.org as both signer and
  // configuration domain, and a request for other.org is refused on the signer's domain before the
  // configuration's is compared.
  const std::vector<Case> cases = {
      {"other domain asked", good, "other.org",
       "The configuration is signed for the domain \"example.org\", whereas \"other.org\" is required."},
      {"malformed domain is compared, not skipped", good, "1.2.3.04",
       "The configuration is signed for the domain \"example.org\", whereas \"1.2.3.04\" is required."},
      {"three numbers are no address", good, "1.2.3",
       "The configuration is signed for the domain \"example.org\", whereas \"1.2.3\" is required."},
      {"signer without the configuration role",
       SignVorkelConfiguration(Configuration("example.org"), chain_.domainAccounts), "example.org",
       "The configuration's signer has the key role \"domain-accounts\", whereas \"domain-services\" is "
       "required."},
      {"configuration of another domain", SignVorkelConfiguration(Configuration("other.org"), services_),
       "example.org",
       "The configuration names the domain \"other.org\", whereas \"example.org\" is required."},
      {"changed record", tampered, "example.org",
       "The configuration's signature does not verify: The signature does not verify with the signer's key."},
      {"no signature", unsigned_, "example.org",
       "The configuration's signature does not verify: The signed record carries no signature."},
      {"signer outside the trusted hierarchy",
       SignVorkelConfiguration(Configuration("example.org"), strayServices), "example.org",
       "The configuration's signature does not verify: The top certificate at depth 0 is not a root of "
       "trust: "
       "The top certificate's key is not the root of trust."},
      {"blank", "  ", "example.org", "There is no signed configuration."},
  };
  for (const auto& c : cases) {
    std::string error;
    std::optional<VorkelConfiguration> configuration;
    try {
      configuration = VerifyVorkelConfiguration(c.text, c.domain, error);
    } catch (const std::exception& failure) {
      // A thrown error is compared by its text like a returned reason, and the remaining cases
      // still run.
      error = failure.what();
    }
    EXPECT_FALSE(configuration.has_value()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(IsWholeSentence(error)) << c.name;
  }
}

TEST_F(ConfigurationSigningTest, AnAddressSkipsBothDomainChecks) {
  // The signer belongs to example.org and the configuration names other.org, so asking for either
  // name would be refused; an address is compared with neither.
  const std::string signed_ = SignVorkelConfiguration(Configuration("other.org"), services_);
  std::string error;
  EXPECT_TRUE(VerifyVorkelConfiguration(signed_, "192.168.1.20", error).has_value()) << error;
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
