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
  QByteArray Method = "GET";
  QUrl Url;
  std::vector<std::pair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
};

struct HttpResponseMessage {
  int StatusCode = 0;
  QByteArray ReasonPhrase;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;

  bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
  // Throws an HttpRequestError that names the status when it is outside 200 to 299.
  void EnsureSuccessStatusCode() const;
  // The values of every header line with that name (compared without regard to case), in the order received.
  std::vector<QByteArray> HeaderValues(std::string_view name) const;
};

// One HTTP client with its own connection pool and time-outs; API clients share nothing through it but their
// own requests. Every failure to get an answer is thrown: TimeoutError, CancelledError or HttpRequestError.
// An answer with any status is returned; judging the status is the caller's business.
class HttpClient {
 public:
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
  std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace Vorkel::Common::Client::Api
