#include "common/client/CommonApiClient.h"

#include <QString>

#include "common/client/CookieName.h"
#include "common/client/CookieText.h"
#include "common/client/HttpRequestError.h"
#include "common/client/MemoryCookieProvider.h"
#include "common/client/OutsideText.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Client::Api {

namespace {

static_assert(CommonApiClient::ApiKeyCookiePrefix.starts_with(Const::CookieName::ApiKey));

// Pieces of the messages that explain a failed request; see ExplainMessage.
constexpr std::string_view ExplainLead = "The request to ";
constexpr std::string_view ExplainRefused = " failed: the connection was refused. Is the service running?";
constexpr std::string_view ExplainNetwork = " failed in transit, and the network reported: ";
constexpr std::string_view ExplainOther = " failed with this explanation: ";
constexpr std::string_view ExplainEnd = ".";
// The network layer's report for a port where nothing listens.
constexpr std::string_view RefusedMarker = "Connection refused";

// Room for this client's own explanation and a short quote of what the server sent.
constexpr std::size_t MaxExplainedCharacters = 400;

constexpr std::string_view SchemeSeparator = "://";
constexpr std::string_view PathSeparator = "/";
constexpr std::string_view PortSeparator = ":";

bool IsBlank(const std::optional<std::string>& text) {
  return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

std::string_view TrimmedWhiteSpace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Qt would also open file:, data: and qrc: addresses, none of which names an HTTP service.
QUrl AbsoluteHttpUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty() ||
      (scheme != "http" && scheme != "https")) {
    throw ArgumentError("'" + url + "' is not an absolute http or https address");
  }
  return parsed;
}

}  // namespace

CommonApiClient::CommonApiClient(std::chrono::milliseconds requestTimeout)
    : ownHttpClient_(CreateCrossPlatformHttpClient(DefaultConnectTimeout, requestTimeout)) {}

CommonApiClient::CommonApiClient(std::optional<std::string> baseUrl, std::optional<std::string> appName,
                                 std::shared_ptr<Cookie::ICookieProvider> cookieProvider,
                                 std::chrono::milliseconds requestTimeout)
    : ownHttpClient_(CreateCrossPlatformHttpClient(DefaultConnectTimeout, requestTimeout)),
      baseUrl_(std::move(baseUrl)),
      appName_(std::move(appName)),
      cookieProvider_(cookieProvider ? std::move(cookieProvider)
                                     : std::make_shared<Cookie::MemoryCookieProvider>()) {}

CommonApiClient::~CommonApiClient() = default;

std::string CommonApiClient::DefaultSchema() const { return "https"; }

std::string CommonApiClient::DefaultDomain() const { return "localhost"; }

std::string CommonApiClient::DefaultPort() const { return ""; }

std::string CommonApiClient::DefaultPath() const { return ""; }

std::string CommonApiClient::DefaultBaseUrl() const {
  std::string port = DefaultPort();
  if (!IsBlank(port)) {
    port = std::string(PortSeparator) + port;
  }
  return DefaultSchema() + std::string(SchemeSeparator) + DefaultDomain() + port +
         std::string(PathSeparator) + DefaultPath();
}

std::shared_ptr<HttpClient> CommonApiClient::CreateCrossPlatformHttpClient(
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds timeout) {
  return std::make_shared<HttpClient>(connectTimeout, timeout);
}

std::shared_ptr<HttpClient> CommonApiClient::CreateHttpClient() {
  return CreateCrossPlatformHttpClient(DefaultConnectTimeout, DefaultRequestTimeout);
}

HttpRequestMessage CommonApiClient::GetRequest(const std::string& url) {
  HttpRequestMessage request;
  request.Method = "GET";
  request.Url = AbsoluteHttpUrl(url);
  RequestCookieAdd(request);
  return request;
}

qint64 CommonApiClient::MaxReplyBytes(std::string_view) const {
  return HttpRequestMessage::DefaultMaxResponseBytes;
}

bool CommonApiClient::CancelRequest() {
  if (!cancelTokenSource_) {
    return false;
  }
  cancelTokenSource_->Cancel();
  return true;
}

std::optional<std::string> CommonApiClient::BuildCookieHeader(const std::optional<std::string>& host) {
  if (!cookieProvider_) {
    throw InvalidOperationError(std::string(MissingCookieStoreMessage));
  }
  std::optional<std::string> cookie = cookieProvider_->GetCookie(host);
  // A stored cookie that could not have been stored now came from a damaged or planted file. Refusing every
  // request over it would lock the desktop out of the relay for good, since no reply could ever replace it.
  if (!IsBlank(cookie) && !Cookie::CookieText::IsPair(*cookie)) {
    cookieProvider_->SetCookie(host, std::nullopt);
    cookie = std::nullopt;
  }
  if (IsBlank(apiKey_)) {
    return cookie;
  }
  if (!Cookie::CookieText::IsValue(*apiKey_)) {
    throw ArgumentError(
        "The API key holds characters that a cookie cannot carry (white space, quotes, commas, semicolons, "
        "backslashes or control characters).");
  }
  std::string api = std::string(ApiKeyCookiePrefix) + *apiKey_;
  if (IsBlank(cookie)) {
    return api;
  }
  return *cookie + std::string(CookieSeparator) + api;
}

void CommonApiClient::RequestCookieAdd(HttpRequestMessage& request) {
  if (!cookieProvider_) {
    throw InvalidOperationError(std::string(MissingCookieStoreMessage));
  }
  const std::optional<std::string> header = BuildCookieHeader(request.Url.host().toStdString());
  // Qt leaves out a header line without a value, and an empty cookie header is not valid HTTP anyway.
  if (!header || header->empty()) {
    return;
  }
  request.Headers.emplace_back(QByteArray(RequestCookieHeaderName.data(), RequestCookieHeaderName.size()),
                               QByteArray::fromStdString(*header));
}

void CommonApiClient::ResponseCookieSave(const HttpResponseMessage& response,
                                         const std::optional<std::string>& host) {
  const std::vector<QByteArray> values = response.HeaderValues(ResponseCookieHeaderName);
  if (values.empty()) {
    return;
  }
  if (!cookieProvider_) {
    throw InvalidOperationError(std::string(MissingCookieStoreMessage));
  }
  const std::string first = values.front().toStdString();
  const std::string_view pair = TrimmedWhiteSpace(std::string_view(first).substr(0, first.find(';')));
  // A cookie that could not be sent back is not kept: it would replace a good one, or be refused later.
  if (!pair.empty() && !Cookie::CookieText::IsPair(pair)) {
    return;
  }
  cookieProvider_->SetCookie(host, std::string(pair));
}

std::string CommonApiClient::ExplainMessage(const std::exception& failure) const {
  const std::string base = baseUrl_.value_or("");
  // A parse failure quotes the body it choked on, and a network report may quote the server.
  const std::string own = OutsideText::Prefix(failure.what(), MaxExplainedCharacters);
  const auto* requestError = dynamic_cast<const Http::HttpRequestError*>(&failure);
  if (requestError != nullptr && requestError->Inner()) {
    const std::string inner = OutsideText::Prefix(requestError->Inner()->what(), MaxExplainedCharacters);
    if (inner.find(RefusedMarker) != std::string::npos) {
      return std::string(ExplainLead) + base + std::string(ExplainRefused);
    }
    return std::string(ExplainLead) + base + std::string(ExplainNetwork) + inner + std::string(ExplainEnd);
  }
  return std::string(ExplainLead) + base + std::string(ExplainOther) + own + std::string(ExplainEnd);
}

std::string CommonApiClient::NpExplainMessage(const std::exception& failure) const {
  const auto* requestError = dynamic_cast<const Http::HttpRequestError*>(&failure);
  if (requestError != nullptr && requestError->Inner()) {
    const std::string inner = OutsideText::Prefix(requestError->Inner()->what(), MaxExplainedCharacters);
    return inner.find(RefusedMarker) != std::string::npos ? ExplainMessage(failure) : inner;
  }
  return OutsideText::Prefix(failure.what(), MaxExplainedCharacters);
}

std::shared_ptr<CancellationSource> CommonApiClient::StartCancellableRequest() {
  // The previous source is dropped uncancelled: its request runs on, out of reach of CancelRequest.
  cancelTokenSource_ = std::make_shared<CancellationSource>();
  return cancelTokenSource_;
}

QByteArray CommonApiClient::WriteJson(const nlohmann::ordered_json& json,
                                      const JsonSerializerOptions& options) {
  return QByteArray::fromStdString(json.dump(options.WriteIndented ? 2 : -1));
}

QCoro::Task<HttpResponseMessage> CommonApiClient::ExchangeAsync(
    HttpRequestMessage request, std::shared_ptr<HttpClient> client,
    std::shared_ptr<CancellationSource> cancellation) {
  const std::string host = request.Url.host().toStdString();
  // Held here so that the HTTP client outlives its request even if the caller lets go of it.
  const std::shared_ptr<HttpClient> sender = client ? std::move(client) : ownHttpClient_;
  // Not const: the answer moves on, and a copy of its body would cost the body's size again.
  HttpResponseMessage response = co_await sender->SendAsync(std::move(request), std::move(cancellation));
  response.EnsureSuccessStatusCode();
  ResponseCookieSave(response, host);
  co_return response;
}

QCoro::Task<HttpResponseMessage> CommonApiClient::GetBodyAsync(std::string path,
                                                               std::shared_ptr<HttpClient> client,
                                                               bool cancellable) {
  const std::string url = UrlFor(path);
  std::shared_ptr<CancellationSource> cancellation = cancellable ? StartCancellableRequest() : nullptr;
  HttpRequestMessage request = GetRequest(url);
  request.MaxResponseBytes = MaxReplyBytes(path);
  co_return co_await ExchangeAsync(std::move(request), std::move(client), std::move(cancellation));
}

QCoro::Task<HttpResponseMessage> CommonApiClient::PostBodyAsync(QByteArray json, std::string path,
                                                                std::shared_ptr<HttpClient> client) {
  std::shared_ptr<CancellationSource> cancellation = StartCancellableRequest();
  HttpRequestMessage request;
  request.Method = "POST";
  request.Url = AbsoluteHttpUrl(UrlFor(path));
  request.Body = std::move(json);
  request.MaxResponseBytes = MaxReplyBytes(path);
  request.Headers.emplace_back("Content-Type", QByteArray(JsonMediaType.data(), JsonMediaType.size()));
  RequestCookieAdd(request);
  co_return co_await ExchangeAsync(std::move(request), std::move(client), std::move(cancellation));
}

}  // namespace Vorkel::Common::Client::Api
