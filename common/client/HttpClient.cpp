#include "common/client/HttpClient.h"

#include <algorithm>
#include <coroutine>
#include <string>

#include <qcoro/qcoronetworkreply.h>
#include <QCoreApplication>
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
#include "common/client/OutsideText.h"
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
  enum class Reason { None, TimedOut, Cancelled, Refused };
  Reason reason = Reason::None;
  std::string text;
};

std::string SizeText(qint64 bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
  }
  if (bytes >= 1024 && bytes % 1024 == 0) {
    return std::to_string(bytes / 1024) + " KiB";
  }
  return std::to_string(bytes) + " bytes";
}

std::string TooLargeText(qint64 limit) {
  return "The answer is larger than the " + SizeText(limit) + " that this kind of answer may have";
}

// Time enough for every request of a retired manager to end by its own time-out, and for a busy network
// thread to finish reading what a hostile server sent, so that deleting the manager does not wait for it.
constexpr std::chrono::milliseconds MinimumRetirement{120'000};

// Aborting emits the reply's finished signal at once, which resumes the waiting coroutine inside the caller
// of the abort; a queued abort lets the timer or the cancelling caller return first.
void AbortLater(const QPointer<QNetworkReply>& reply) {
  if (reply) {
    QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
  }
}

// Qt's network thread reads a body as fast as the server sends it and queues the pieces for this thread; when
// this thread falls behind, Qt's buffers grow without bound before a readyRead lets us check the size. A read
// buffer size makes the network thread leave the rest in the socket until this side has taken what it holds.
// The network thread learns the size only once it has the request, which a request with a body, and every
// redirect, hands over later from this thread's event loop: a call queued now runs just after that.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

void LimitReadBufferOnceStarted(QNetworkReply* reply) {
  QMetaObject::invokeMethod(
      reply, [reply] { reply->setReadBufferSize(ReadBufferBytes); }, Qt::QueuedConnection);
}

// Qt reports some HTTP statuses as errors of the reply; those answers still reach the caller with their
// status.
bool IsStatusReport(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         error == QNetworkReply::ProtocolInvalidOperationError ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Growing a buffer copies it into a new one while the old is still held, so doubling would hold nearly twice
// the bound for a body close to it. Once doubling would pass half the bound, the buffer is made as large as
// the bound at once, copying at most half of it: its pages cost memory only once bytes are written to them.
void MakeRoom(std::string& body, std::size_t needed, std::size_t maxBytes) {
  if (needed <= body.capacity()) {
    return;
  }
  const std::size_t doubled = std::max(needed, 2 * body.capacity());
  body.reserve(doubled > maxBytes / 2 ? maxBytes : doubled);
}

// Moves what the reply holds into the body with no copy between: readAll would first join the pieces that Qt
// queued into one more buffer. False when the body would grow past maxBytes.
bool ReadInto(QNetworkReply& reply, std::string& body, qint64 maxBytes) {
  for (qint64 available = reply.bytesAvailable(); available > 0; available = reply.bytesAvailable()) {
    if (static_cast<qint64>(body.size()) + available > maxBytes) {
      return false;
    }
    const std::size_t at = body.size();
    MakeRoom(body, at + static_cast<std::size_t>(available), static_cast<std::size_t>(maxBytes));
    body.resize(at + static_cast<std::size_t>(available));
    const qint64 read = reply.read(body.data() + at, available);
    body.resize(at + static_cast<std::size_t>(std::max<qint64>(read, 0)));
    if (read <= 0) {
      break;
    }
  }
  return true;
}

QNetworkReply* Start(QNetworkAccessManager& manager, const HttpRequestMessage& message) {
  QNetworkRequest request(message.Url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  request.setMaximumRedirectsAllowed(HttpClient::MaxRedirects);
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
      text += " " + Client::OutsideText::Prefix(ReasonPhrase.toStdString());
    }
    throw HttpRequestError(text);
  }
}

void HttpResponseMessage::EnsureWithinTimeout() const {
  if (std::chrono::steady_clock::now() > Deadline) {
    throw TimeoutError("The answer was not read within the request's time-out");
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

// Requests may still be unwinding inside the access manager's signals; it goes once the event loop is back,
// or with the application should no event loop run again.
HttpClient::~HttpClient() {
  QNetworkAccessManager* manager = manager_.release();
  manager->setParent(QCoreApplication::instance());
  manager->deleteLater();
}

void HttpClient::RetireManager() {
  QNetworkAccessManager* retired = manager_.release();
  manager_ = std::make_unique<QNetworkAccessManager>();
  // Should the application end first, it takes the retired manager with it.
  retired->setParent(QCoreApplication::instance());
  const auto retirement = std::max(MinimumRetirement, timeout_ + connectTimeout_);
  QTimer::singleShot(retirement, retired, [retired] { retired->deleteLater(); });
}

QCoro::Task<HttpResponseMessage> HttpClient::SendAsync(HttpRequestMessage message,
                                                       std::shared_ptr<CancellationSource> cancellation) {
  if (cancellation && cancellation->IsCancellationRequested()) {
    throw CancelledError(std::string(CancelledText));
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const qint64 maxBytes = message.MaxResponseBytes;
  std::unique_ptr<QNetworkReply, LaterDeleter> reply(Start(*manager_, message));
  const QPointer<QNetworkReply> guardedReply(reply.get());
  LimitReadBufferOnceStarted(reply.get());
  QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(),
                   [replied = reply.get()] { LimitReadBufferOnceStarted(replied); });
  auto abandonment = std::make_shared<Abandonment>();

  auto abandon = [abandonment, guardedReply](Abandonment::Reason reason, std::string text) {
    if (abandonment->reason == Abandonment::Reason::None) {
      abandonment->reason = reason;
      abandonment->text = std::move(text);
    }
    AbortLater(guardedReply);
  };
  auto abandonForTime = [abandon](std::string text) {
    abandon(Abandonment::Reason::TimedOut, std::move(text));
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

  // The size is checked before the body comes, against the announced size, and as it comes in: the body is
  // taken out of the reply as it arrives, so Qt's buffers never hold more than the latest piece.
  auto body = std::make_shared<std::string>();
  // An announced size within the bound is taken at its word for the buffer: growing by doubling would hold
  // the old and the new buffer at once, near twice the body, and copy it each time.
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                   [abandon, guardedReply, maxBytes, body] {
                     const QVariant announced = guardedReply->header(QNetworkRequest::ContentLengthHeader);
                     if (!announced.isValid()) {
                       return;
                     }
                     if (announced.toLongLong() > maxBytes) {
                       abandon(Abandonment::Reason::Refused, TooLargeText(maxBytes));
                     } else if (announced.toLongLong() > static_cast<qint64>(body->capacity())) {
                       body->reserve(announced.toLongLong());
                     }
                   });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                   [abandon, abandonment, guardedReply, maxBytes, body] {
                     if (abandonment->reason != Abandonment::Reason::None) {
                       guardedReply->skip(guardedReply->bytesAvailable());
                       return;
                     }
                     if (!ReadInto(*guardedReply, *body, maxBytes)) {
                       body->clear();
                       abandon(Abandonment::Reason::Refused, TooLargeText(maxBytes));
                     }
                   });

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
  // A reply given up on may end with an error of Qt's own before the queued abort reaches it (seen after a
  // redirect: "Unknown error"); the reason it was given up on is what the caller needs to hear.
  if (error == QNetworkReply::OperationCanceledError ||
      (error != QNetworkReply::NoError && abandonment->reason != Abandonment::Reason::None)) {
    RetireManager();
    switch (abandonment->reason) {
      case Abandonment::Reason::TimedOut:
        throw TimeoutError(abandonment->text);
      case Abandonment::Reason::Refused:
        throw HttpRequestError(abandonment->text);
      case Abandonment::Reason::Cancelled:
      case Abandonment::Reason::None:
        throw CancelledError(std::string(CancelledText));
    }
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (error == QNetworkReply::InsecureRedirectError) {
    throw HttpRequestError(
        "The service redirected the request to another server (" +
        Client::OutsideText::Prefix(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl().toString().toStdString()) +
        "), which was not followed");
  }
  if (error == QNetworkReply::TooManyRedirectsError) {
    throw HttpRequestError("The service redirected the request more than " +
                           std::to_string(HttpClient::MaxRedirects) + " times");
  }
  if (error != QNetworkReply::NoError && !(status.isValid() && IsStatusReport(error))) {
    const std::string report = Client::OutsideText::Prefix(reply->errorString().toStdString(), 300);
    throw HttpRequestError("The request got no usable answer: " + report, NetworkError(report));
  }
  if (!status.isValid()) {
    throw HttpRequestError("The answer carried no HTTP status");
  }

  HttpResponseMessage response;
  response.StatusCode = status.toInt();
  response.ReasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  response.Headers = reply->rawHeaderPairs();
  // The body may have ended before a queued abort for its size came into effect.
  if (abandonment->reason == Abandonment::Reason::Refused || !ReadInto(*reply, *body, maxBytes)) {
    throw HttpRequestError(abandonment->text.empty() ? TooLargeText(maxBytes) : abandonment->text);
  }
  response.Body = std::move(*body);
  response.Deadline = deadline;
  co_return response;
}

}  // namespace Vorkel::Common::Client::Api
