#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "common/client/CommonContext.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/StringResponse.h"
#include "common/client/TavriDiscoveryResponse.h"

namespace Tavri::Discovery::Client {

// Where a discovery client looks. The defaults are the real discovery address and time-out; tests point the
// address at a local server and shorten the time-out.
struct DiscoveryOptions {
  std::string urlPrefix = "https://";
  std::string urlSuffix = "/.well-known/tavri-relay";
  std::chrono::milliseconds timeout = std::chrono::seconds(3);
  // The operating-system platform the process runs on; none means the real one.
  std::optional<std::string> platform;
};

// Finds a domain's relay service address: one plain GET of a discovery address, first on the domain's
// discovery host, then on the domain itself, whose whole body is the address. The first outcome for a domain,
// success or failure, answers every later lookup of it for the life of the client.
class DiscoveryClient : public Vorkel::Common::Client::Api::CommonContext {
 public:
  using Result = Vorkel::Common::Http::HttpResponseModel<Shared::Discovery::TavriDiscoveryResponse>;
  // The domain exactly as a caller gave it -> the outcome of its discovery.
  using Cache = std::map<std::string, Result>;

  static constexpr std::string_view HostPrefix = "tavri.";
  // The answer is one address; no genuine one comes near this.
  static constexpr qint64 MaxAnswerBytes = 8 * 1024;
  // Browsers resolve names themselves; a lookup of our own is not possible there.
  static constexpr std::string_view NoDnsPlatform = "wasm";
  static constexpr std::string_view FailureLead = "No relay service could be found for the domain '";
  static constexpr std::string_view FailureTail = "'. Check the domain and the network connection.";

  explicit DiscoveryClient(DiscoveryOptions options = {});

  static DiscoveryClient& Instance();

  QCoro::Task<Result> GetDomainTavriConfigurationAsync(std::string domain);
  QCoro::Task<Result> DiscoverDomainConfigurationAsync(std::string domain);
  QCoro::Task<Result> FetchDomainConfigurationAsync(std::string domain, std::string host);
  // Looks the host up and ignores the outcome: the lookup warms the resolver for the request that follows and
  // never decides the attempt.
  QCoro::Task<> LogDnsInfoAsync(std::string host);
  // The second text is accepted for callers that pass one and changes nothing.
  QCoro::Task<Vorkel::Common::Http::HttpResponseModel<Vorkel::Common::Http::StringResponse>>
  GetServiceUriAsync(std::string domain, std::optional<std::string> unused = std::nullopt);

  // A copy of the outcomes kept so far; later lookups do not change it.
  Cache DomainCache();
  // Puts the given outcomes in place of all that are kept: a domain they hold is answered from them without a
  // request, and one they lack is discovered again.
  void SetDomainCache(Cache cache);

 private:
  std::optional<Result> CachedResult(const std::string& domain);

  DiscoveryOptions options_;
  std::string platform_;
  std::mutex cacheMutex_;
  Cache domainCache_;
};

}  // namespace Tavri::Discovery::Client
