#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include "common/client/CancellationSource.h"

class QNetworkAccessManager;

namespace Vorkel::Common::Client::Api {

struct HttpRequestMessage {
  // Enough for any JSON answer that is not a batch of records; clients of larger answers raise it.
  static constexpr qint64 DefaultMaxResponseBytes = 1024 * 1024;

  QByteArray Method = "GET";
  QUrl Url;
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  // A longer body, announced or received, ends the request with an HttpRequestError.
  qint64 MaxResponseBytes = DefaultMaxResponseBytes;
};

struct HttpResponseMessage {
  int StatusCode = 0;
  QByteArray ReasonPhrase;
  QList<QPair<QByteArray, QByteArray>> Headers;
  // A standard string, so that a reader can take its buffer over for a text of the body.
  std::string Body;
  // When the request's time-out runs out. Reading the body is part of the exchange: whoever parses it checks
  // the time with EnsureWithinTimeout afterwards.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();

  bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
  // Throws an HttpRequestError that names the status when it is outside 200 to 299.
  void EnsureSuccessStatusCode() const;
  // Throws a TimeoutError when the deadline has passed.
  void EnsureWithinTimeout() const;
  // The values of every header line with that name (compared without regard to case), in the order received.
  std::vector<QByteArray> HeaderValues(std::string_view name) const;
};

// One HTTP client with its own connection pool and time-outs; API clients share nothing through it but their
// own requests. Every failure to get an answer is thrown: TimeoutError, CancelledError or HttpRequestError.
// An answer with any status is returned; judging the status is the caller's business.
//
// Redirects are followed only within the origin (scheme, host and port) of the request's address, at most
// MaxRedirects of them: the request's headers, cookies and API key included, and its body travel with a
// redirect, so they must never reach another server.
class HttpClient {
 public:
  static constexpr int MaxRedirects = 5;

  // The connect time-out bounds the time from starting a new connection until the request is on the wire; the
  // request time-out bounds the whole exchange, body included.
  HttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds timeout);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::chrono::milliseconds ConnectTimeout() const { return connectTimeout_; }
  std::chrono::milliseconds Timeout() const { return timeout_; }

  QCoro::Task<HttpResponseMessage> SendAsync(HttpRequestMessage message,
                                             std::shared_ptr<CancellationSource> cancellation = nullptr);

 private:
  std::chrono::milliseconds connectTimeout_;
  std::chrono::milliseconds timeout_;
  // A request abandoned by us may leave the access manager's network thread busy with what the server sent
  // (Qt reads a header line byte by byte, and a huge one takes about a minute); later requests would queue
  // behind it. The manager is therefore replaced, and the old one let go once its requests are over.
  void RetireManager();

  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace Vorkel::Common::Client::Api
