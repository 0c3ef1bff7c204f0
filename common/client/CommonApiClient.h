#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <nlohmann/json.hpp>

#include "common/client/CancellationSource.h"
#include "common/client/CommonContext.h"
#include "common/client/HttpClient.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/ICookieProvider.h"
#include "common/client/JsonReplyReader.h"
#include "common/client/JsonSerializerOptions.h"
#include "common/client/ResponseModel.h"
#include "common/client/WaitForTask.h"

namespace Vorkel::Common::Client::Api {

// The base of every HTTP JSON service client. A request goes to BaseUrl followed by its path, carries the
// host's stored cookie and the API-key cookie in one cookie header, needs a success status, keeps the reply's
// first cookie and reads the reply as a result envelope. The asynchronous operations turn every failure of an
// exchange into an error result.
class CommonApiClient : public CommonContext {
 public:
  static constexpr std::chrono::seconds DefaultConnectTimeout{5};
  static constexpr std::chrono::seconds DefaultRequestTimeout{10};

  static constexpr std::string_view JsonMediaType = "application/json; charset=utf-8";
  static constexpr std::string_view RequestCookieHeaderName = "Cookie";
  static constexpr std::string_view ResponseCookieHeaderName = "Set-Cookie";
  static constexpr std::string_view ApiKeyCookiePrefix = "ApiKey=";
  static constexpr std::string_view CookieSeparator = "; ";
  static constexpr std::string_view MissingCookieStoreMessage = "The API client has no cookie store.";

  // No base address, application name or cookie store: every request fails until a cookie store is set. The
  // own HTTP client gives up on a request after requestTimeout.
  explicit CommonApiClient(std::chrono::milliseconds requestTimeout = DefaultRequestTimeout);
  // No cookie store gives the client a memory store of its own.
  CommonApiClient(std::optional<std::string> baseUrl, std::optional<std::string> appName,
                  std::shared_ptr<Cookie::ICookieProvider> cookieProvider,
                  std::chrono::milliseconds requestTimeout = DefaultRequestTimeout);
  virtual ~CommonApiClient();

  const std::optional<std::string>& BaseUrl() const { return baseUrl_; }
  void SetBaseUrl(std::optional<std::string> baseUrl) { baseUrl_ = std::move(baseUrl); }
  const std::optional<std::string>& AppName() const { return appName_; }
  void SetAppName(std::optional<std::string> appName) { appName_ = std::move(appName); }
  // Rides on every request as a cookie unless blank; it must then be a valid cookie value, or every request
  // fails with an error result.
  const std::optional<std::string>& ApiKey() const { return apiKey_; }
  void SetApiKey(std::optional<std::string> apiKey) { apiKey_ = std::move(apiKey); }
  const std::shared_ptr<Cookie::ICookieProvider>& CookieProvider() const { return cookieProvider_; }
  void SetCookieProvider(std::shared_ptr<Cookie::ICookieProvider> provider) {
    cookieProvider_ = std::move(provider);
  }
  const std::shared_ptr<CancellationSource>& CancelTokenSource() const { return cancelTokenSource_; }
  void SetCancelTokenSource(std::shared_ptr<CancellationSource> source) {
    cancelTokenSource_ = std::move(source);
  }

  virtual std::string DefaultSchema() const;
  virtual std::string DefaultDomain() const;
  virtual std::string DefaultPort() const;
  virtual std::string DefaultPath() const;
  std::string DefaultBaseUrl() const;

  static std::shared_ptr<HttpClient> CreateCrossPlatformHttpClient(std::chrono::milliseconds connectTimeout,
                                                                   std::chrono::milliseconds timeout);
  static std::shared_ptr<HttpClient> CreateHttpClient();

  // A GET of url carrying the cookie header. Throws when url is not an absolute http or https address or the
  // cookie header cannot be built.
  HttpRequestMessage GetRequest(const std::string& url);

  // Every operation below that takes an HTTP client uses the own client when it is given none.
  template <typename T>
  QCoro::Task<Http::HttpResponseModel<T>> HttpGetAsync(std::string path,
                                                       std::shared_ptr<HttpClient> client = {});
  template <typename T, typename Body>
  QCoro::Task<Http::HttpResponseModel<T>> HttpPostAsync(std::string path, Body body,
                                                        std::shared_ptr<HttpClient> client = {});
  // A body that cannot be written as JSON is not an error result: the operation fails with the exception.
  template <typename T, typename Body>
  QCoro::Task<Http::HttpResponseModel<T>> JsonPostAsync(JsonSerializerOptions options, std::string path,
                                                        Body body, std::shared_ptr<HttpClient> client = {});
  template <typename T>
  QCoro::Task<Http::ResponseModel<T>> NpGetAsync(std::string path, std::shared_ptr<HttpClient> client = {});
  template <typename T, typename Body>
  QCoro::Task<Http::ResponseModel<T>> NpPostAsync(std::string path, Body body,
                                                  std::shared_ptr<HttpClient> client = {});

  // Block the caller, running the event loop, until the exchange has ended. HttpGet throws every failure and
  // cannot be cancelled; HttpPost yields error results as HttpPostAsync does.
  template <typename T>
  std::optional<T> HttpGet(std::string path, std::shared_ptr<HttpClient> client = {});
  template <typename T, typename Body>
  Http::HttpResponseModel<T> HttpPost(std::string path, Body body, std::shared_ptr<HttpClient> client = {});

  // The largest answer body that a request to path may bring; a larger one fails the request.
  virtual qint64 MaxReplyBytes(std::string_view path) const;

  // Cancels the most recently started request; false when no request was ever started.
  bool CancelRequest();

  template <typename T>
  Http::HttpResponseModel<T> ExplainException(const std::exception& failure) const;
  template <typename T>
  Http::ResponseModel<T> NpExplainException(const std::exception& failure) const;

  // The stored cookie for the host and the API-key cookie, as one header text; none when there is neither.
  std::optional<std::string> BuildCookieHeader(const std::optional<std::string>& host);
  // Adds the cookie header for the host of the request's address.
  void RequestCookieAdd(HttpRequestMessage& request);
  // Stores the first cookie of the response, up to its first ';', for the host.
  void ResponseCookieSave(const HttpResponseMessage& response, const std::optional<std::string>& host);

 private:
  static constexpr std::string_view UnknownFailureText = "The request ended with an unknown failure.";

  std::string ExplainMessage(const std::exception& failure) const;
  std::string NpExplainMessage(const std::exception& failure) const;
  std::string UrlFor(const std::string& path) const { return baseUrl_.value_or("") + path; }
  std::shared_ptr<CancellationSource> StartCancellableRequest();
  static QByteArray WriteJson(const nlohmann::ordered_json& json, const JsonSerializerOptions& options);

  // Sends the request, requires a success status, keeps the reply's cookie and yields the answer. Throws.
  QCoro::Task<HttpResponseMessage> ExchangeAsync(HttpRequestMessage request,
                                                 std::shared_ptr<HttpClient> client,
                                                 std::shared_ptr<CancellationSource> cancellation);
  QCoro::Task<HttpResponseMessage> GetBodyAsync(std::string path, std::shared_ptr<HttpClient> client,
                                                bool cancellable);
  QCoro::Task<HttpResponseMessage> PostBodyAsync(QByteArray json, std::string path,
                                                 std::shared_ptr<HttpClient> client);

  // The parse is part of the exchange: an answer read after the request's time-out is a time-out. The body is
  // used up, so that its longest text becomes the envelope's without a copy.
  template <typename Envelope>
  static Envelope ReadEnvelope(HttpResponseMessage response);

  std::shared_ptr<HttpClient> ownHttpClient_;
  std::optional<std::string> baseUrl_;
  std::optional<std::string> appName_;
  std::optional<std::string> apiKey_;
  std::shared_ptr<Cookie::ICookieProvider> cookieProvider_;
  std::shared_ptr<CancellationSource> cancelTokenSource_;
};

template <typename Envelope>
Envelope CommonApiClient::ReadEnvelope(HttpResponseMessage response) {
  // A body of JSON null or nothing at all holds no envelope; the reader refuses both like any other bad body.
  Envelope envelope =
      ReadJsonReply<Envelope>(std::move(response.Body), [&response] { response.EnsureWithinTimeout(); });
  response.EnsureWithinTimeout();
  return envelope;
}

template <typename T>
QCoro::Task<Http::HttpResponseModel<T>> CommonApiClient::HttpGetAsync(std::string path,
                                                                      std::shared_ptr<HttpClient> client) {
  try {
    HttpResponseMessage reply = co_await GetBodyAsync(std::move(path), std::move(client), true);
    co_return ReadEnvelope<Http::HttpResponseModel<T>>(std::move(reply));
  } catch (const std::exception& failure) {
    co_return ExplainException<T>(failure);
  } catch (...) {
    co_return ExplainException<T>(std::runtime_error(std::string(UnknownFailureText)));
  }
}

template <typename T>
QCoro::Task<Http::ResponseModel<T>> CommonApiClient::NpGetAsync(std::string path,
                                                                std::shared_ptr<HttpClient> client) {
  try {
    HttpResponseMessage reply = co_await GetBodyAsync(std::move(path), std::move(client), true);
    co_return ReadEnvelope<Http::ResponseModel<T>>(std::move(reply));
  } catch (const std::exception& failure) {
    co_return NpExplainException<T>(failure);
  } catch (...) {
    co_return NpExplainException<T>(std::runtime_error(std::string(UnknownFailureText)));
  }
}

template <typename T, typename Body>
QCoro::Task<Http::HttpResponseModel<T>> CommonApiClient::HttpPostAsync(std::string path, Body body,
                                                                       std::shared_ptr<HttpClient> client) {
  co_return co_await JsonPostAsync<T>(JsonSerializerOptions{}, std::move(path), std::move(body),
                                      std::move(client));
}

template <typename T, typename Body>
QCoro::Task<Http::HttpResponseModel<T>> CommonApiClient::JsonPostAsync(JsonSerializerOptions options,
                                                                       std::string path, Body body,
                                                                       std::shared_ptr<HttpClient> client) {
  QByteArray json = WriteJson(nlohmann::ordered_json(body), options);
  try {
    HttpResponseMessage reply = co_await PostBodyAsync(std::move(json), std::move(path), std::move(client));
    co_return ReadEnvelope<Http::HttpResponseModel<T>>(std::move(reply));
  } catch (const std::exception& failure) {
    co_return ExplainException<T>(failure);
  } catch (...) {
    co_return ExplainException<T>(std::runtime_error(std::string(UnknownFailureText)));
  }
}

template <typename T, typename Body>
QCoro::Task<Http::ResponseModel<T>> CommonApiClient::NpPostAsync(std::string path, Body body,
                                                                 std::shared_ptr<HttpClient> client) {
  QByteArray json = WriteJson(nlohmann::ordered_json(body), JsonSerializerOptions{});
  try {
    HttpResponseMessage reply = co_await PostBodyAsync(std::move(json), std::move(path), std::move(client));
    co_return ReadEnvelope<Http::ResponseModel<T>>(std::move(reply));
  } catch (const std::exception& failure) {
    co_return NpExplainException<T>(failure);
  } catch (...) {
    co_return NpExplainException<T>(std::runtime_error(std::string(UnknownFailureText)));
  }
}

template <typename T>
std::optional<T> CommonApiClient::HttpGet(std::string path, std::shared_ptr<HttpClient> client) {
  auto read = [this](std::string path, std::shared_ptr<HttpClient> client) -> QCoro::Task<std::optional<T>> {
    HttpResponseMessage reply = co_await GetBodyAsync(std::move(path), std::move(client), false);
    co_return ReadEnvelope<Http::HttpResponseModel<T>>(std::move(reply)).TakeData();
  };
  return WaitForTask(read(std::move(path), std::move(client)));
}

template <typename T, typename Body>
Http::HttpResponseModel<T> CommonApiClient::HttpPost(std::string path, Body body,
                                                     std::shared_ptr<HttpClient> client) {
  return WaitForTask(HttpPostAsync<T>(std::move(path), std::move(body), std::move(client)));
}

template <typename T>
Http::HttpResponseModel<T> CommonApiClient::ExplainException(const std::exception& failure) const {
  return ErrorResponse<T>(ExplainMessage(failure));
}

template <typename T>
Http::ResponseModel<T> CommonApiClient::NpExplainException(const std::exception& failure) const {
  return NpErrorResponse<T>(NpExplainMessage(failure));
}

}  // namespace Vorkel::Common::Client::Api
