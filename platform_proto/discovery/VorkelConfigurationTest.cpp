/*
 * Checks the service configuration from three sides: lookups and changes by name, a round trip
 * through JSON, and the reader's rules. The lookup test builds up one configuration step by step,
 * so a later expectation depends on the entries added before it. The round trip compares text as
 * well as values, which also pins the order of the first members.
 */
#include "platform_proto/discovery/VorkelConfiguration.h"

#include <gtest/gtest.h>

#include "common/proto/Const.h"
#include "common/proto/Errors.h"

namespace Vorkel::Proto::Discovery {
namespace {

using Text = std::optional<std::string>;
namespace ServiceType = Vorkel::Common::Proto::Const::ServiceType;

TEST(VorkelConfigurationTest, NewConfigurationKnowsNoService) {
  const VorkelConfiguration configuration;
  EXPECT_FALSE(configuration.Domain.has_value());
  EXPECT_FALSE(configuration.RepServiceDomains.has_value());
  EXPECT_TRUE(configuration.Services.empty());
  for (const auto& uri :
       {configuration.TunnelServiceUri(), configuration.KeyServiceUri(), configuration.DirServiceUri(),
        configuration.MessagingServiceUri(), configuration.MobileServiceUri(),
        configuration.StorageServiceUri(), configuration.AdminServiceUri()}) {
    EXPECT_FALSE(uri.has_value());
  }
}

TEST(VorkelConfigurationTest, EachAddressPropertyReadsItsOwnService) {
  using Property = Text (VorkelConfiguration::*)() const;
  const std::pair<std::string_view, Property> properties[] = {
      {ServiceType::TunnelService, &VorkelConfiguration::TunnelServiceUri},
      {ServiceType::KeyService, &VorkelConfiguration::KeyServiceUri},
      {ServiceType::DirService, &VorkelConfiguration::DirServiceUri},
      {ServiceType::MessagingService, &VorkelConfiguration::MessagingServiceUri},
      {ServiceType::MobileService, &VorkelConfiguration::MobileServiceUri},
      {ServiceType::StorageService, &VorkelConfiguration::StorageServiceUri},
      {ServiceType::AdminService, &VorkelConfiguration::AdminServiceUri},
  };
  VorkelConfiguration configuration;
  // The addresses are set in a first pass and read in a second; since each address contains its
  // own name, a getter that looks up the wrong service returns a different text.
  for (const auto& [name, property] : properties) {
    configuration.SetServiceUri(std::string(name), "https://" + std::string(name));
  }
  // Seven entries prove the seven names distinct, as a repeated name would have overwritten an
  // entry instead of adding one.
  EXPECT_EQ(configuration.Services.size(), 7u);
  for (const auto& [name, property] : properties) {
    EXPECT_EQ((configuration.*property)(), "https://" + std::string(name));
  }
}

TEST(VorkelConfigurationTest, LookupsMatchTheFirstEntryByExactName) {
  VorkelConfiguration configuration;
  configuration.SetServiceUri("svc", "one");
  configuration.SetServiceUri("svc", "two");
  ASSERT_EQ(configuration.Services.size(), 1u);
  EXPECT_EQ(configuration.GetServiceUri("svc"), "two");

  // Neither case nor a leading space is ignored: "SVC" becomes an entry of its own and " svc"
  // finds nothing.
  configuration.SetServiceUri("SVC", "upper");
  EXPECT_EQ(configuration.Services.size(), 2u);
  EXPECT_EQ(configuration.GetServiceUri("svc"), "two");
  EXPECT_EQ(configuration.GetServiceUri("SVC"), "upper");
  EXPECT_FALSE(configuration.GetServiceUri(" svc").has_value());

  // Pushed directly, because SetServiceUri would change the first "svc" rather than add a second.
  configuration.Services.push_back({"svc", "shadowed"});
  configuration.SetServiceUri("svc", "three");
  EXPECT_EQ(configuration.GetServiceUri("svc"), "three");
  EXPECT_EQ(configuration.Services.back().BaseUri, "shadowed");

  // An entry without an address is still stored; the lookup gives none, as it would without the
  // entry.
  configuration.SetServiceUri("none", std::nullopt);
  EXPECT_EQ(configuration.Services.back().ServiceName, "none");
  EXPECT_FALSE(configuration.GetServiceUri("none").has_value());

  // An absent name matches only an absent name.
  configuration.SetServiceUri(std::nullopt, "unnamed");
  EXPECT_EQ(configuration.GetServiceUri(std::nullopt), "unnamed");
  EXPECT_FALSE(configuration.GetServiceUri("").has_value());
}

TEST(VorkelConfigurationTest, JsonRoundTripKeepsEveryProperty) {
  VorkelConfiguration configuration;
  configuration.Domain = "example.org";
  configuration.RepServiceDomains = "a.org,b.org";
  configuration.SetServiceUri(std::string(ServiceType::TunnelService), "https://t");
  // Pairs an absent name with an empty address, so that null and "" must survive as different
  // values.
  configuration.Services.push_back({std::nullopt, ""});

  const std::string json = configuration.ToJson();
  // rfind with position 0 tests for a prefix, which fixes the member order up to the first
  // service.
  EXPECT_EQ(
      json.rfind(
          R"({"Domain":"example.org","Services":[{"ServiceName":"TunnelService","BaseUri":"https://t"})", 0),
      0u)
      << json;
  const auto read = VorkelConfiguration::FromJson(json);
  EXPECT_EQ(read.Domain, "example.org");
  EXPECT_EQ(read.RepServiceDomains, "a.org,b.org");
  ASSERT_EQ(read.Services.size(), 2u);
  EXPECT_EQ(read.TunnelServiceUri(), "https://t");
  EXPECT_FALSE(read.Services[1].ServiceName.has_value());
  EXPECT_EQ(read.Services[1].BaseUri, "");
  // Writing the read configuration again must give the same text, computed members included.
  EXPECT_EQ(read.ToJson(), json);
}

TEST(VorkelConfigurationTest, JsonReadingRules) {
  // Names match exactly, unknown and computed members are skipped, missing ones keep their defaults.
  const auto read = VorkelConfiguration::FromJson(
      R"({"domain":"lower","Extra":[1],"TunnelServiceUri":"ignored","RepServiceDomains":null,
          "Services":[{"ServiceName":"x","Other":1},{}]})");
  // "domain" in lower case counts as an unknown name.
  EXPECT_FALSE(read.Domain.has_value());
  EXPECT_FALSE(read.RepServiceDomains.has_value());
  ASSERT_EQ(read.Services.size(), 2u);
  EXPECT_EQ(read.Services[0].ServiceName, "x");
  EXPECT_FALSE(read.Services[0].BaseUri.has_value());
  // The computed member was in the text, but the list has no entry for that service.
  EXPECT_FALSE(read.TunnelServiceUri().has_value());
  EXPECT_TRUE(VorkelConfiguration::FromJson("{}").Services.empty());
}

TEST(VorkelConfigurationTest, MalformedJsonIsRefused) {
  // The rows go from text that is no JSON object to wrong kinds of known members; the last holds
  // the byte FF, which is not valid UTF-8.
  for (const char* text :
       {"", "[]", "null", "{", R"({"Domain":1})", R"({"Services":null})", R"({"Services":{}})",
        R"({"Services":[null]})", R"({"Services":[{"BaseUri":true}]})", "{\"Domain\":\"\xFF\"}"}) {
    EXPECT_THROW(VorkelConfiguration::FromJson(text), Common::FormatError) << text;
  }
}

}  // namespace
}  // namespace Vorkel::Proto::Discovery
