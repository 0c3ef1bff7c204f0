#include "common/client/HttpClient.h"

#include <coroutine>

#include <qcoro/qcoronetworkreply.h>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "common/client/CancelledError.h"
#include "common/client/HttpRequestError.h"
#include "common/client/NetworkError.h"
#include "common/client/TimeoutError.h"

namespace Vorkel::Common::Client::Api {

namespace {

using Http::CancelledError;
using Http::HttpRequestError;
using Http::NetworkError;
using Http::TimeoutError;

constexpr std::string_view CancelledText = "The request was cancelled";

// Whole seconds read as seconds; shorter or uneven spans as milliseconds.
std::string DurationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) {
    const auto seconds = duration.count() / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return std::to_string(duration.count()) + " ms";
}

// Resumes the waiting coroutine from the event loop. A reply resumes its waiter inside the emission of its
// finished signal, sometimes from inside abort(); code that then lets go of the access manager would delete
// the reply under Qt's feet. The context object lives in the coroutine frame, so a frame that is gone is not
// resumed.
class ResumeFromEventLoop {
 public:
  ResumeFromEventLoop() : context_(std::make_unique<QObject>()) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    QMetaObject::invokeMethod(
        context_.get(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}

 private:
  std::unique_ptr<QObject> context_;
};

struct LaterDeleter {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Why a request was abandoned. It is shared with the cancellation callback, which can outlive the request.
struct Abandonment {
  enum class Reason { None, TimedOut, Cancelled };
  Reason reason = Reason::None;
  std::string timeoutText;
};

// Aborting emits the reply's finished signal at once, which resumes the waiting coroutine inside the caller
// of the abort; a queued abort lets the timer or the cancelling caller return first.
void AbortLater(const QPointer<QNetworkReply>& reply) {
  if (reply) {
    QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
  }
}

// Qt reports some HTTP statuses as errors of the reply; those answers still reach the caller with their
// status.
bool IsStatusReport(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         error == QNetworkReply::ProtocolInvalidOperationError ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

QNetworkReply* Start(QNetworkAccessManager& manager, const HttpRequestMessage& message) {
  QNetworkRequest request(message.Url);
  // The API client writes and keeps its cookies itself; Qt's own cookie jar would add and keep others.
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  for (const auto& [name, value] : message.Headers) {
    request.setRawHeader(name, value);
  }
  if (message.Method == "GET" && message.Body.isEmpty()) {
    return manager.get(request);
  }
  return manager.sendCustomRequest(request, message.Method, message.Body);
}

}  // namespace

void HttpResponseMessage::EnsureSuccessStatusCode() const {
  if (!IsSuccessStatusCode()) {
    std::string text = "The service answered with status " + std::to_string(StatusCode);
    if (!ReasonPhrase.isEmpty()) {
      text += " " + ReasonPhrase.toStdString();
    }
    throw HttpRequestError(text);
  }
}

std::vector<QByteArray> HttpResponseMessage::HeaderValues(std::string_view name) const {
  const QByteArray wanted = QByteArray(name.data(), static_cast<qsizetype>(name.size())).toLower();
  std::vector<QByteArray> values;
  for (const auto& [headerName, value] : Headers) {
    if (headerName.toLower() != wanted) {
      continue;
    }
    // Qt keeps repeated header lines of one name in one entry, separated by line feeds.
    for (const QByteArray& line : value.split('\n')) {
      values.push_back(line);
    }
  }
  return values;
}

HttpClient::HttpClient(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds timeout)
    : connectTimeout_(connectTimeout),
      timeout_(timeout),
      manager_(std::make_unique<QNetworkAccessManager>()) {}

// Requests may still be unwinding inside the access manager's signals; it goes once the event loop is back.
HttpClient::~HttpClient() { manager_.release()->deleteLater(); }

QCoro::Task<HttpResponseMessage> HttpClient::SendAsync(HttpRequestMessage message,
                                                       std::shared_ptr<CancellationSource> cancellation) {
  if (cancellation && cancellation->IsCancellationRequested()) {
    throw CancelledError(std::string(CancelledText));
  }
  std::unique_ptr<QNetworkReply, LaterDeleter> reply(Start(*manager_, message));
  const QPointer<QNetworkReply> guardedReply(reply.get());
  auto abandonment = std::make_shared<Abandonment>();

  auto abandonForTime = [abandonment, guardedReply](std::string text) {
    if (abandonment->reason == Abandonment::Reason::None) {
      abandonment->reason = Abandonment::Reason::TimedOut;
      abandonment->timeoutText = std::move(text);
    }
    AbortLater(guardedReply);
  };

  QTimer requestTimer;
  requestTimer.setSingleShot(true);
  requestTimer.callOnTimeout(reply.get(), [abandonForTime, this] {
    abandonForTime("No complete answer came within " + DurationText(timeout_));
  });
  requestTimer.start(timeout_);

  // A reused connection skips the connecting step, so the connect timer only runs for a new one.
  QTimer connectTimer;
  connectTimer.setSingleShot(true);
  connectTimer.callOnTimeout(reply.get(), [abandonForTime, this] {
    abandonForTime("No connection was made within " + DurationText(connectTimeout_));
  });
  QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &connectTimer,
                   [&connectTimer, this] { connectTimer.start(connectTimeout_); });
  QObject::connect(reply.get(), &QNetworkReply::requestSent, &connectTimer,
                   [&connectTimer] { connectTimer.stop(); });

  if (cancellation) {
    cancellation->OnCancel([abandonment, guardedReply] {
      if (abandonment->reason == Abandonment::Reason::None) {
        abandonment->reason = Abandonment::Reason::Cancelled;
      }
      AbortLater(guardedReply);
    });
  }

  co_await reply.get();
  requestTimer.stop();
  connectTimer.stop();
  co_await ResumeFromEventLoop();

  const QNetworkReply::NetworkError error = reply->error();
  if (error == QNetworkReply::OperationCanceledError) {
    if (abandonment->reason == Abandonment::Reason::TimedOut) {
      throw TimeoutError(abandonment->timeoutText);
    }
    throw CancelledError(std::string(CancelledText));
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (error != QNetworkReply::NoError && !(status.isValid() && IsStatusReport(error))) {
    const std::string report = reply->errorString().toStdString();
    throw HttpRequestError("The request got no usable answer: " + report, NetworkError(report));
  }
  if (!status.isValid()) {
    throw HttpRequestError("The answer carried no HTTP status");
  }

  HttpResponseMessage response;
  response.StatusCode = status.toInt();
  response.ReasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  response.Headers = reply->rawHeaderPairs();
  response.Body = reply->readAll();
  co_return response;
}

}  // namespace Vorkel::Common::Client::Api
