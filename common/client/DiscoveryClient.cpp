/*
 * Looks up a domain's relay address over HTTP and remembers the outcome. GetServiceUriAsync asks
 * GetDomainTavriConfigurationAsync, which answers from the cache or runs discovery; discovery
 * tries up to two hosts, each through FetchDomainConfigurationAsync. Exceptions from an attempt
 * become failed results there, so the layers above only test IsSuccess. The cache is the state
 * that changes between calls, and each access to it holds cacheMutex_.
 */
#include "common/client/DiscoveryClient.h"

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

#include <QHostInfo>
#include <QObject>
#include <QSysInfo>
#include <QUrl>

#include "common/client/DiscoveryAnswer.h"
#include "common/client/HttpClient.h"
#include "common/proto/Errors.h"

namespace Tavri::Discovery::Client {

namespace {

using Vorkel::Common::Client::Api::HttpClient;
using Vorkel::Common::Client::Api::HttpRequestMessage;
using Vorkel::Common::Client::Api::HttpResponseMessage;
using Vorkel::Common::Http::HttpResponseModel;
using Vorkel::Common::Http::StringResponse;

// Resumes the coroutine when Qt's resolver has answered. The context object lives in the coroutine frame, so
// an answer for a coroutine that is gone is dropped with it.
class HostLookup {
 public:
  explicit HostLookup(QString host) : host_(std::move(host)), context_(std::make_unique<QObject>()) {}

  // Always suspends, because the answer only arrives through the callback.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    // The callback ignores the host information, so a failed lookup resumes the coroutine just
    // like a successful one.
    QHostInfo::lookupHost(host_, context_.get(), [waiting](const QHostInfo&) { waiting.resume(); });
  }
  void await_resume() const noexcept {}

 private:
  QString host_;
  std::unique_ptr<QObject> context_;
};

}  // namespace

// The platform is read from options_, not from the parameter, which has been moved from by then.
// This relies on options_ being declared before platform_, since members are initialized in
// declaration order.
DiscoveryClient::DiscoveryClient(DiscoveryOptions options)
    : options_(std::move(options)),
      platform_(options_.platform ? *options_.platform : QSysInfo::productType().toStdString()) {}

DiscoveryClient& DiscoveryClient::Instance() {
  // Built on the first call with default options; the language makes that initialization
  // thread-safe.
  static DiscoveryClient instance;
  return instance;
}

std::optional<DiscoveryClient::Result> DiscoveryClient::CachedResult(const std::string& domain) {
  const std::lock_guard lock(cacheMutex_);
  const auto found = domainCache_.find(domain);
  if (found == domainCache_.end()) {
    return std::nullopt;
  }
  // Returns a copy, so the caller holds nothing inside the map once the lock is released.
  return found->second;
}

DiscoveryClient::Cache DiscoveryClient::DomainCache() {
  const std::lock_guard lock(cacheMutex_);
  return domainCache_;
}

void DiscoveryClient::SetDomainCache(Cache cache) {
  const std::lock_guard lock(cacheMutex_);
  // After the swap the old outcomes sit in the parameter, which is destroyed only after the lock
  // is released.
  domainCache_.swap(cache);
}

QCoro::Task<DiscoveryClient::Result> DiscoveryClient::GetDomainTavriConfigurationAsync(std::string domain) {
  if (std::optional<Result> cached = CachedResult(domain)) {
    co_return *cached;
  }
  Result result = co_await DiscoverDomainConfigurationAsync(domain);
  {
    // The lock is taken only after the await. Held across it, the mutex would stay locked while
    // the coroutine is suspended and could block other lookups.
    const std::lock_guard lock(cacheMutex_);
    domainCache_.insert_or_assign(domain, result);
  }
  co_return result;
}

QCoro::Task<DiscoveryClient::Result> DiscoveryClient::DiscoverDomainConfigurationAsync(std::string domain) {
  // For "example.org" this asks "tavri.example.org" first and "example.org" only if that fails.
  Result prefixed = co_await FetchDomainConfigurationAsync(domain, std::string(HostPrefix) + domain);
  if (prefixed.IsSuccess()) {
    co_return prefixed;
  }
  Result bare = co_await FetchDomainConfigurationAsync(domain, domain);
  if (bare.IsSuccess()) {
    co_return bare;
  }
  // The texts of both failed attempts are dropped in favour of one general message that names the
  // domain.
  co_return ErrorResponse<Shared::Discovery::TavriDiscoveryResponse>(std::string(FailureLead) + domain +
                                                                     std::string(FailureTail));
}

QCoro::Task<DiscoveryClient::Result> DiscoveryClient::FetchDomainConfigurationAsync(std::string domain,
                                                                                    std::string host) {
  const auto client = std::make_shared<HttpClient>(options_.timeout, options_.timeout);
  Shared::Discovery::TavriDiscoveryResponse response;
  response.SetDomain(domain);
  try {
    const std::string address = options_.urlPrefix + host + options_.urlSuffix;
    co_await LogDnsInfoAsync(host);
    HttpRequestMessage request;
    request.Url = QUrl(QString::fromStdString(address));
    // An address without a scheme can be a valid QUrl but is relative, so both checks are needed.
    // The exception is turned into a failed result below, like the others from this block.
    if (!request.Url.isValid() || request.Url.isRelative()) {
      throw Vorkel::Common::ArgumentError("'" + address + "' is not a valid discovery address");
    }
    request.MaxResponseBytes = MaxAnswerBytes;
    const HttpResponseMessage answer = co_await client->SendAsync(std::move(request));
    answer.EnsureSuccessStatusCode();
    Proto::TavriConfiguration configuration;
    const std::vector<QByteArray> contentTypes = answer.HeaderValues("Content-Type");
    // Only the first Content-Type value counts; without one, the body is decoded as UTF-8.
    configuration.SetTunnelServiceUri(
        DiscoveryAnswer::ServiceUri(contentTypes.empty() ? std::nullopt : std::optional(contentTypes.front()),
                                    QByteArray::fromStdString(answer.Body)));
    answer.EnsureWithinTimeout();
    response.SetTavriConfiguration(std::move(configuration));
  } catch (const std::exception& failure) {
    co_return ErrorResponse<Shared::Discovery::TavriDiscoveryResponse>(failure);
  }
  co_return SuccessResponse<Shared::Discovery::TavriDiscoveryResponse>(std::move(response));
}

QCoro::Task<> DiscoveryClient::LogDnsInfoAsync(std::string host) {
  if (platform_ == NoDnsPlatform) {
    co_return;
  }
  // The temporary HostLookup lives in the coroutine frame until the await ends, which keeps its
  // context object alive while the lookup runs.
  co_await HostLookup(QString::fromStdString(host));
}

QCoro::Task<HttpResponseModel<StringResponse>> DiscoveryClient::GetServiceUriAsync(
    std::string domain, std::optional<std::string>) {
  const Result result = co_await GetDomainTavriConfigurationAsync(std::move(domain));
  if (!result.IsSuccess()) {
    // Carries the message and friendly message over to the new result type.
    co_return ErrorResponse<StringResponse>(result);
  }
  StringResponse serviceUri;
  // A success without a configuration still gives a success, whose StringResponse has had no text
  // set. Callers must therefore check the text as well as the status.
  if (result.Data() && result.Data()->TavriConfiguration()) {
    serviceUri.SetStringValue(result.Data()->TavriConfiguration()->TunnelServiceUri());
  }
  co_return SuccessResponse<StringResponse>(std::move(serviceUri));
}

}  // namespace Tavri::Discovery::Client
