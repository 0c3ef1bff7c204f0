#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/client/WaitForTask.h"
#include "session/ClientContext.h"
#include "session/SessionTexts.h"
#include "session/testdoubles/ScriptedUserInteraction.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::ScriptedUserInteraction;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Utils::AddressFamily;
using Vorkel::Common::Utils::IpAddress;
using DiscoveryResult = ClientContextServices::DiscoveryResult;

QCoro::Task<DiscoveryResult> Ready(DiscoveryResult result) { co_return result; }

// Discovery by table: a known domain gives its configuration, any other one discovery's error.
struct FakeDiscovery {
  std::map<std::string, Tavri::Proto::TavriConfiguration> known;
  std::vector<std::string> asked;

  void Add(const std::string& domain, const std::string& address, std::optional<std::string> apiKey = {}) {
    Tavri::Proto::TavriConfiguration configuration;
    configuration.SetTunnelServiceUri(address);
    configuration.SetApiKey(std::move(apiKey));
    known[domain] = configuration;
  }

  DiscoveryResult Answer(const std::string& domain) {
    asked.push_back(domain);
    const auto found = known.find(domain);
    if (found == known.end()) {
      return ClientContext::ErrorResponse<Shared::Discovery::TavriDiscoveryResponse>(
          "No relay for '" + domain + "'.", std::string("Check the domain."));
    }
    Shared::Discovery::TavriDiscoveryResponse response;
    response.SetTavriConfiguration(found->second);
    response.SetDomain(domain);
    return ClientContext::SuccessResponse<Shared::Discovery::TavriDiscoveryResponse>(response);
  }
};

class ClientContextSetUpTest : public ::testing::Test {
 protected:
  std::unique_ptr<ClientContext> MakeContext(std::string defaultDomain = "vorkel.app") {
    ClientContextServices services;
    services.discover = [this](std::string domain) { return Ready(discovery_.Answer(domain)); };
    services.localIPv4 = [this] {
      ++localLookups_;
      return localAddress_;
    };
    services.defaultDomain = std::move(defaultDomain);
    return std::make_unique<ClientContext>("desk", &ui_, nullptr, nullptr, std::move(services));
  }

  static ClientContext::StringResult InitFromConfig(ClientContext& context, std::optional<std::string> domain,
                                                    std::optional<std::string> address,
                                                    std::optional<std::string> apiKey) {
    return WaitForTask(context.InitFromConfigAsync(std::move(domain), std::move(address), std::move(apiKey)));
  }

  FakeDiscovery discovery_;
  std::optional<IpAddress> localAddress_ = IpAddress{AddressFamily::IPv4, {192, 168, 1, 20}};
  int localLookups_ = 0;
  ScriptedUserInteraction ui_;
};

TEST_F(ClientContextSetUpTest, EachSettingLeadsToItsOutcome) {
  struct Case {
    const char* name;
    std::optional<std::string> domain;
    std::optional<std::string> address;
    std::optional<std::string> apiKey;
    std::string defaultDomain;
    bool hasLocalAddress;
    // Expected:
    bool success;
    std::string messagePart;
    std::optional<std::string> relayAddress;
    std::vector<std::string> asked;
    int localLookups;
    std::optional<std::string> relayApiKey;
  };
  const std::vector<Case> cases = {
      {"domain by discovery",
       "corp.example",
       "http://10.0.0.5:8080",
       "key",
       "vorkel.app",
       true,
       true,
       "",
       "https://relay.corp.example",
       {"corp.example"},
       0,
       "key"},
      {"domain by discovery without an API key",
       "corp.example",
       {},
       " ",
       "vorkel.app",
       true,
       true,
       "",
       "https://relay.corp.example",
       {"corp.example"},
       0,
       std::nullopt},
      {"failed discovery does not fall back",
       "unknown.example",
       "http://10.0.0.5:8080",
       "key",
       "vorkel.app",
       true,
       false,
       "No relay for 'unknown.example'.",
       std::nullopt,
       {"unknown.example"},
       0,
       std::nullopt},
      {"blank domain, address used",
       " \t",
       "http://10.0.0.5:8080",
       "key",
       "vorkel.app",
       true,
       true,
       "",
       "http://10.0.0.5:8080",
       {},
       0,
       "key"},
      {"address trimmed",
       {},
       "  https://relay.example/base  ",
       "key",
       "vorkel.app",
       true,
       true,
       "",
       "https://relay.example/base",
       {},
       0,
       "key"},
      {"blank API key kept with an address",
       {},
       "https://relay.example",
       " ",
       "vorkel.app",
       true,
       true,
       "",
       "https://relay.example",
       {},
       0,
       " "},
      {"placeholder replaced everywhere",
       {},
       "http://{local-ip}:8080/r/{local-ip}",
       "key",
       "vorkel.app",
       true,
       true,
       "",
       "http://192.168.1.20:8080/r/192.168.1.20",
       {},
       1,
       "key"},
      {"address without placeholder needs no local address",
       {},
       "https://relay.example",
       "key",
       "vorkel.app",
       false,
       true,
       "",
       "https://relay.example",
       {},
       0,
       "key"},
      {"placeholder without a local address",
       {},
       "http://{local-ip}:8080",
       "key",
       "vorkel.app",
       false,
       false,
       "'http://{local-ip}:8080'",
       std::nullopt,
       {},
       1,
       std::nullopt},
      {"placeholder in another case is no placeholder",
       {},
       "http://{LOCAL-IP}:8080",
       "key",
       "vorkel.app",
       true,
       false,
       "http://{LOCAL-IP}:8080",
       std::nullopt,
       {},
       0,
       std::nullopt},
      {"default domain by discovery",
       {},
       " ",
       "key",
       "vorkel.app",
       true,
       true,
       "",
       "https://relay.vorkel.app",
       {"vorkel.app"},
       0,
       "key"},
      {"default domain from the settings",
       {},
       {},
       {},
       "other.example",
       true,
       false,
       "No relay for 'other.example'.",
       std::nullopt,
       {"other.example"},
       0,
       std::nullopt},
      {"nothing configured",
       {},
       {},
       "key",
       " ",
       true,
       false,
       std::string(SessionTexts::NoRelayConfigured),
       std::nullopt,
       {},
       0,
       std::nullopt},
  };
  discovery_.Add("corp.example", "https://relay.corp.example");
  discovery_.Add("vorkel.app", "https://relay.vorkel.app");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    discovery_.asked.clear();
    localLookups_ = 0;
    ui_.reportedUris.clear();
    localAddress_ =
        c.hasLocalAddress ? std::optional(IpAddress{AddressFamily::IPv4, {192, 168, 1, 20}}) : std::nullopt;
    auto context = MakeContext(c.defaultDomain);

    const auto result = InitFromConfig(*context, c.domain, c.address, c.apiKey);

    EXPECT_EQ(result.IsSuccess(), c.success) << result.Message().value_or("");
    EXPECT_NE(result.Message().value_or("").find(c.messagePart), std::string::npos) << *result.Message();
    EXPECT_EQ(context->ApiKey(), c.apiKey) << "stored whatever the outcome";
    EXPECT_EQ(discovery_.asked, c.asked);
    EXPECT_EQ(localLookups_, c.localLookups);
    ASSERT_EQ(context->TunnelClient() != nullptr, c.relayAddress.has_value());
    if (!c.relayAddress) {
      EXPECT_TRUE(ui_.reportedUris.empty());
      continue;
    }
    EXPECT_EQ(context->TunnelClient()->BaseUrl(), c.relayAddress);
    EXPECT_EQ(context->TunnelClient()->ApiKey(), c.relayApiKey);
    EXPECT_EQ(context->TunnelClient()->AppName(), "desk");
    EXPECT_EQ(context->TunnelClient()->Direction(), Tunnel::Client::TunnelClient::DirectionClient);
    EXPECT_FALSE(context->Domain()) << "discovery names only the address";
    const bool discovered = !c.asked.empty();
    EXPECT_EQ(context->Configuration().has_value(), discovered);
    EXPECT_EQ(ui_.reportedUris,
              discovered ? std::vector<std::string>{*c.relayAddress} : std::vector<std::string>{});
  }
}

TEST_F(ClientContextSetUpTest, AFailedSetUpKeepsOrDropsTheEarlierRelayAsItShould) {
  auto context = MakeContext();
  ASSERT_TRUE(InitFromConfig(*context, {}, "https://relay.example", "key").IsSuccess());
  const auto earlier = context->TunnelClient();

  const auto failedDiscovery = InitFromConfig(*context, "unknown.example", {}, "key");
  EXPECT_EQ(failedDiscovery.Message(), "No relay for 'unknown.example'.");
  EXPECT_EQ(failedDiscovery.FriendlyMessage(), "Check the domain.");
  EXPECT_FALSE(failedDiscovery.Data());
  EXPECT_EQ(context->TunnelClient(), earlier);

  localAddress_.reset();
  const auto noLocalAddress = InitFromConfig(*context, {}, "http://{local-ip}", "key");
  EXPECT_TRUE(noLocalAddress.IsError());
  EXPECT_FALSE(noLocalAddress.Data()) << "the set-up's own error carries no data";
  EXPECT_EQ(context->TunnelClient(), nullptr);
  EXPECT_TRUE(ui_.reportedUris.empty());
}

TEST_F(ClientContextSetUpTest, AnUnusableRelayAddressIsAClearError) {
  for (const std::string address :
       {"ftp://relay.example", "relay.example", "https://user:secret@relay.example",
        "https://relay.example/?a=1", "https://relay.example/#top", "https://relay.example/a&b",
        "http://{local-ip}@evil.example"}) {
    SCOPED_TRACE(address);
    auto context = MakeContext();

    const auto fromSettings = InitFromConfig(*context, {}, address, "key");

    EXPECT_TRUE(fromSettings.IsError());
    EXPECT_NE(fromSettings.Message().value_or("").find("The relay address"), std::string::npos);
    EXPECT_EQ(context->TunnelClient(), nullptr);
  }
}

TEST_F(ClientContextSetUpTest, AnUnusableDiscoveredAddressLeavesTheSessionAsItWas) {
  discovery_.Add("bad.example", "javascript:alert(1)");
  auto context = MakeContext();
  ASSERT_TRUE(InitFromConfig(*context, {}, "https://relay.example", "key").IsSuccess());
  const auto earlier = context->TunnelClient();

  EXPECT_TRUE(InitFromConfig(*context, "bad.example", {}, "key").IsError());
  EXPECT_TRUE(WaitForTask(context->InitDomainAsync("bad.example")).IsError());
  EXPECT_EQ(context->TunnelClient(), earlier);
  EXPECT_TRUE(ui_.reportedUris.empty());
}

TEST_F(ClientContextSetUpTest, ANamedDomainGoesToDiscoveryUnchanged) {
  discovery_.Add(" Corp.Example ", "https://relay.corp.example", "configured-key");
  auto context = MakeContext();

  const auto first = WaitForTask(context->InitDomainAsync(" Corp.Example "));
  const auto firstClient = context->TunnelClient();
  const auto second = WaitForTask(context->InitDomainAsync(" Corp.Example "));

  EXPECT_TRUE(first.IsSuccess());
  EXPECT_EQ(first.Message(), "");
  ASSERT_TRUE(first.Data());
  EXPECT_FALSE(first.Data()->StringValue());
  EXPECT_TRUE(second.IsSuccess());
  EXPECT_NE(context->TunnelClient(), firstClient) << "every set-up makes a new relay client";
  EXPECT_EQ(discovery_.asked, (std::vector<std::string>{" Corp.Example ", " Corp.Example "}));
  EXPECT_EQ(ui_.reportedUris,
            (std::vector<std::string>{"https://relay.corp.example", "https://relay.corp.example"}));
  EXPECT_EQ(context->TunnelClient()->ApiKey(), "configured-key") << "the session has no key of its own";
  EXPECT_FALSE(context->ApiKey()) << "the named-domain set-up stores no API key";

  const auto blank = WaitForTask(context->InitDomainAsync("  "));
  EXPECT_TRUE(blank.IsError());
  EXPECT_EQ(blank.FriendlyMessage(), "Check the domain.");
  EXPECT_EQ(discovery_.asked.back(), "  ") << "no default domain and no blank test here";
  EXPECT_EQ(ui_.reportedUris.size(), 2u);
}

TEST_F(ClientContextSetUpTest, TheSessionsApiKeyWinsOverTheConfigurations) {
  auto context = MakeContext();
  context->SetApiKey("session-key");
  Tavri::Proto::TavriConfiguration configuration;
  configuration.SetTunnelServiceUri("https://relay.example");
  configuration.SetDomain("example");
  configuration.SetApiKey("configured-key");

  EXPECT_TRUE(context->InitDomain(configuration));

  EXPECT_EQ(context->TunnelClient()->ApiKey(), "session-key");
  EXPECT_EQ(context->Domain(), "example");
}

}  // namespace
}  // namespace Tavri::Client::Context
