#include "platform/ConfigurationSigning.h"

#include <gtest/gtest.h>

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
  std::string error = "stale";
  const auto configuration = VerifyVorkelConfiguration(signed_, "example.org", error);
  ASSERT_TRUE(configuration.has_value()) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(configuration->TunnelServiceUri(), "https://relay.example.org/");
}

TEST_F(ConfigurationSigningTest, Refusals) {
  const std::string good = SignVorkelConfiguration(Configuration("example.org"), services_);
  auto record = *Proto::CreateFromBase64<Proto::CertSignedBytes>(good);
  record.mutable_bytes()->back() ^= 0x01;
  const std::string tampered = Proto::ProtoBase::GetBase64String(record);
  struct Case {
    const char* name;
    std::string text;
    std::string domain;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"other domain asked", good, "other.org", "The configuration is signed for the domain \"example.org\""},
      {"malformed domain is compared, not skipped", good, "1.2.3.04", "signed for the domain"},
      {"three numbers are no address", good, "1.2.3", "signed for the domain"},
      {"signer without the configuration role",
       SignVorkelConfiguration(Configuration("example.org"), chain_.domainAccounts), "example.org",
       "The configuration's signer has the key role \"domain-accounts\""},
      {"configuration of another domain", SignVorkelConfiguration(Configuration("other.org"), services_),
       "example.org", "The configuration names the domain \"other.org\""},
      {"changed record", tampered, "example.org", "does not verify"},
      {"blank", "  ", "example.org", "There is no signed configuration."},
  };
  for (const auto& c : cases) {
    std::string error;
    std::optional<VorkelConfiguration> configuration;
    try {
      configuration = VerifyVorkelConfiguration(c.text, c.domain, error);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    EXPECT_FALSE(configuration.has_value()) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(ConfigurationSigningTest, AnAddressSkipsBothDomainChecks) {
  const std::string signed_ = SignVorkelConfiguration(Configuration("other.org"), services_);
  std::string error;
  EXPECT_TRUE(VerifyVorkelConfiguration(signed_, "192.168.1.20", error).has_value()) << error;
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
