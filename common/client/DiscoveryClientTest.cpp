/*
 * Runs a DiscoveryClient against a server double and checks which paths it asks for, in which
 * order, and what it makes of each answer. The fixture aims the client's discovery address at the
 * double, so a test scripts answers by path, runs a call to its end through WaitForTask, then
 * reads the result and the recorded paths. The client remembers the outcome of each domain, so an
 * answer must be set before the first lookup of its domain to count. Later tests go below and
 * above that lookup: to a single attempt, to the cache itself and to the service address call.
 */
#include "common/client/DiscoveryClient.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/client/FriendlyFailureText.h"
#include "common/client/WaitForTask.h"
#include "testing/DiscoveryServerDouble.h"

namespace Tavri::Discovery::Client {
namespace {

using namespace std::chrono_literals;
using Testing::DiscoveryAnswer;
using Testing::DiscoveryServerDouble;
using Vorkel::Common::Client::Api::WaitForTask;

constexpr const char* Domain = "example.test";
// For "example.test" the client first asks for host "tavri.example.test" and then for the domain
// itself, so these are the paths of its first and second attempt.
const std::string PrefixedPath = "/tavri.example.test/relay";
const std::string BarePath = "/example.test/relay";

class DiscoveryClientTest : public ::testing::Test {
 protected:
  // The discovery address becomes <server>/<host>/relay, so the server sees which host was asked for.
  DiscoveryOptions Options(
      std::optional<std::string> platform = std::string(DiscoveryClient::NoDnsPlatform)) const {
    // The time-out must stay well below the 1500 ms delays that tests use to force a time-out, yet
    // leave a prompt answer enough time.
    return {
        .urlPrefix = server_.BaseUrl() + "/", .urlSuffix = "/relay", .timeout = 300ms, .platform = platform};
  }

  DiscoveryClient::Result Lookup(const std::string& domain) {
    return WaitForTask(client_.GetDomainTavriConfigurationAsync(domain));
  }

  // Missing data and a missing configuration both give nullopt, so a comparison with an expected
  // address fails instead of dereferencing an empty optional. An empty address comes back as "",
  // which is distinct from nullopt.
  static std::optional<std::string> ServiceUri(const DiscoveryClient::Result& result) {
    if (!result.Data() || !result.Data()->TavriConfiguration()) {
      return std::nullopt;
    }
    return result.Data()->TavriConfiguration()->TunnelServiceUri();
  }

  // Built from the client's own constants, so rewording them does not break the tests. The domain
  // in the middle is the one asked for, without the "tavri." prefix.
  static std::string FailureMessage(const std::string& domain) {
    return std::string(DiscoveryClient::FailureLead) + domain + std::string(DiscoveryClient::FailureTail);
  }

  // Must stay declared before client_: members are initialised in declaration order, and Options()
  // reads server_.BaseUrl(). Destruction runs the other way, so the client goes before the server
  // it talks to.
  DiscoveryServerDouble server_;
  DiscoveryClient client_{Options()};
};

TEST_F(DiscoveryClientTest, ThePrefixedHostAnswersFirstAndItsBodyIsKeptVerbatim) {
  // The leading space and the trailing newline would vanish if the client trimmed the body.
  server_.SetAnswer(PrefixedPath, {.body = " https://relay.example.test:8443\n"});
  // A decoy: this address would come back if the bare domain were asked first or its answer
  // preferred.
  server_.SetAnswer(BarePath, {.body = "https://wrong.example.test"});

  const auto result = Lookup(Domain);
  ASSERT_TRUE(result.IsSuccess());
  // A success carries empty strings here, whereas a failed lookup leaves the friendly message as
  // nullopt.
  EXPECT_EQ(result.Status(), "");
  EXPECT_EQ(result.Message(), "");
  EXPECT_EQ(result.FriendlyMessage(), "");
  EXPECT_EQ(ServiceUri(result), " https://relay.example.test:8443\n");
  EXPECT_EQ(result.Data()->Domain(), Domain);
  EXPECT_EQ(result.Data()->TavriConfiguration()->Domain(), std::nullopt);
  EXPECT_EQ(result.Data()->TavriConfiguration()->ApiKey(), std::nullopt);
  EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{PrefixedPath});
}

struct FailedFirstCase {
  const char* name;
  // nullopt leaves the prefixed path without a scripted answer, which the client must also treat
  // as a failed attempt.
  std::optional<DiscoveryAnswer> prefixedAnswer;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const FailedFirstCase& c, std::ostream* out) { *out << c.name; }

class PrefixedHostFailsTest : public DiscoveryClientTest,
                              public ::testing::WithParamInterface<FailedFirstCase> {};

TEST_P(PrefixedHostFailsTest, TheBareDomainAnswersSecond) {
  if (GetParam().prefixedAnswer) {
    server_.SetAnswer(PrefixedPath, *GetParam().prefixedAnswer);
  }
  server_.SetAnswer(BarePath, {.body = "https://relay.example.test"});

  const auto result = Lookup(Domain);
  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_EQ(ServiceUri(result), "https://relay.example.test");
  EXPECT_EQ(server_.RequestedPaths(), (std::vector<std::string>{PrefixedPath, BarePath}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PrefixedHostFailsTest,
    ::testing::Values(FailedFirstCase{"NotFound", std::nullopt},
                      FailedFirstCase{"ServerError", DiscoveryAnswer{.statusCode = 500, .body = "https://x"}},
                      FailedFirstCase{"Redirection", DiscoveryAnswer{.statusCode = 304, .body = "https://x"}},
                      FailedFirstCase{"TooSlow", DiscoveryAnswer{.body = "https://x", .delay = 1500ms}},
                      FailedFirstCase{
                          "UnknownCharset",
                          DiscoveryAnswer{.body = "https://x", .contentType = "text/plain; charset=x-nope"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiscoveryClientTest, BothAttemptsFailingGiveTheFixedMessage) {
  // The bare path gets no answer, so the two attempts fail in different ways. The message still
  // names only the domain, not a status.
  server_.SetAnswer(PrefixedPath, {.statusCode = 500});

  const auto result = Lookup(Domain);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), FailureMessage(Domain));
  EXPECT_EQ(result.FriendlyMessage(), std::nullopt);
  EXPECT_EQ(result.Data(), std::nullopt);
}

TEST_F(DiscoveryClientTest, AnEmptyBodyIsAnEmptyServiceAddress) {
  // The bare path is left unset: if an empty body counted as a failure, the second attempt would
  // fail too and the lookup would not succeed.
  server_.SetAnswer(PrefixedPath, {.body = ""});
  const auto result = Lookup(Domain);
  ASSERT_TRUE(result.IsSuccess());
  EXPECT_EQ(ServiceUri(result), "");
}

TEST_F(DiscoveryClientTest, TheBodyIsDecodedWithTheDeclaredCharacterSetOrElseAsUtf8) {
  // In ISO-8859-1 the single byte E9 is the letter that UTF-8 writes as C3 A9, so both lookups
  // must end in the same UTF-8 text.
  server_.SetAnswer(PrefixedPath,
                    {.body = "https://r\xE9lais.test", .contentType = "text/plain; charset=ISO-8859-1"});
  server_.SetAnswer("/tavri.utf8.test/relay", {.body = "https://r\xC3\xA9lais.test"});
  EXPECT_EQ(ServiceUri(Lookup(Domain)), "https://r\xC3\xA9lais.test");
  EXPECT_EQ(ServiceUri(Lookup("utf8.test")), "https://r\xC3\xA9lais.test");
}

TEST_F(DiscoveryClientTest, TheFirstOutcomeOfADomainAnswersEveryLaterLookup) {
  const auto failure = Lookup(Domain);
  ASSERT_TRUE(failure.IsError());
  const auto requestsAfterFailure = server_.RequestedPaths().size();

  // The server would now give a good answer, so a repeated error can only come from the remembered
  // failure.
  server_.SetAnswer(PrefixedPath, {.body = "https://relay.example.test"});
  const auto again = Lookup(Domain);
  EXPECT_TRUE(again.IsError());
  EXPECT_EQ(again.Message(), failure.Message());
  EXPECT_EQ(server_.RequestedPaths().size(), requestsAfterFailure);

  // The cache key is the domain as given: other letter case or spaces make a discovery of their own.
  EXPECT_TRUE(Lookup("EXAMPLE.test").IsError());
  // Compared with "greater than", since a failing lookup may make more than one request.
  EXPECT_GT(server_.RequestedPaths().size(), requestsAfterFailure);
}

TEST_F(DiscoveryClientTest, ASuccessIsCachedToo) {
  server_.SetAnswer(PrefixedPath, {.body = "https://relay.example.test"});
  ASSERT_TRUE(Lookup(Domain).IsSuccess());
  // Had the second lookup gone to the server, it would have returned this changed address.
  server_.SetAnswer(PrefixedPath, {.body = "https://changed.example.test"});
  EXPECT_EQ(ServiceUri(Lookup(Domain)), "https://relay.example.test");
  EXPECT_EQ(server_.RequestedPaths().size(), 1u);
}

TEST_F(DiscoveryClientTest, TheDomainCacheCanBeReadAndReplaced) {
  server_.SetAnswer(PrefixedPath, {.body = "https://relay.example.test"});
  ASSERT_TRUE(Lookup(Domain).IsSuccess());
  const auto kept = client_.DomainCache();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ServiceUri(kept.at(Domain)), "https://relay.example.test");

  // The replacement answers for the domain it holds without a request; the domain it lacks is asked again.
  Shared::Discovery::TavriDiscoveryResponse planted;
  planted.SetDomain("planted.test");
  Proto::TavriConfiguration configuration;
  configuration.SetTunnelServiceUri("https://planted.test");
  planted.SetTavriConfiguration(std::move(configuration));
  // This replaces the cache and does not merge into it: the entry for Domain is gone afterwards,
  // which is why its lookup further down makes a request again.
  client_.SetDomainCache(
      {{"planted.test",
        DiscoveryClient::SuccessResponse<Shared::Discovery::TavriDiscoveryResponse>(std::move(planted))}});
  EXPECT_EQ(ServiceUri(Lookup("planted.test")), "https://planted.test");
  // Still the one request of the first lookup, so the planted entry was answered from memory.
  EXPECT_EQ(server_.RequestedPaths().size(), 1u);

  server_.SetAnswer(PrefixedPath, {.body = "https://changed.example.test"});
  EXPECT_EQ(ServiceUri(Lookup(Domain)), "https://changed.example.test");
  // One request before the replacement and one after it; the prefixed host answered, so the bare
  // domain was not asked.
  EXPECT_EQ(server_.RequestedPaths().size(), 2u);
}

TEST_F(DiscoveryClientTest, AnAttemptThatRunsOutOfTimeSaysSoToTheUser) {
  server_.SetAnswer(BarePath, {.body = "https://x", .delay = 1500ms});
  // A single attempt, called directly, keeps its friendly text. The full lookup drops it: when
  // both attempts fail, its friendly message is nullopt.
  const auto attempt = WaitForTask(client_.FetchDomainConfigurationAsync(Domain, Domain));
  EXPECT_TRUE(attempt.IsError());
  EXPECT_EQ(attempt.FriendlyMessage(), Vorkel::Common::Http::FriendlyFailureText::TimedOut);
  EXPECT_EQ(attempt.Data(), std::nullopt);
}

// A name that the resolver refuses on the spot keeps the test off the network; the lookup must not stop the
// GET.
TEST_F(DiscoveryClientTest, AFailedNameLookupDoesNotStopTheRequest) {
  // The fixture's client runs with NoDnsPlatform; passing nullopt here leaves that setting out, so
  // this client does perform the name lookup.
  DiscoveryClient resolving(Options(std::nullopt));
  server_.SetAnswer("/bad host/relay", {.body = "https://relay.example.test"});
  const auto result = WaitForTask(resolving.FetchDomainConfigurationAsync("bad host", "bad host"));
  EXPECT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_EQ(ServiceUri(result), "https://relay.example.test");
}

TEST_F(DiscoveryClientTest, TheServiceAddressCarriesTheDiscoveryOutcome) {
  server_.SetAnswer(PrefixedPath, {.body = "https://relay.example.test"});
  // The second argument has no influence on the outcome: the address is still the one discovered
  // for Domain.
  const auto found = WaitForTask(client_.GetServiceUriAsync(Domain, "ignored"));
  ASSERT_TRUE(found.IsSuccess());
  EXPECT_EQ(found.Data()->StringValue(), "https://relay.example.test");

  // Neither path of this domain has an answer, so both attempts fail and the discovery's fixed
  // message passes through unchanged.
  const auto missing = WaitForTask(client_.GetServiceUriAsync("missing.test"));
  EXPECT_TRUE(missing.IsError());
  EXPECT_EQ(missing.Message(), FailureMessage("missing.test"));
  EXPECT_EQ(missing.FriendlyMessage(), std::nullopt);
}

}  // namespace
}  // namespace Tavri::Discovery::Client
