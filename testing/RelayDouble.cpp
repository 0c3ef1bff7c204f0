/*
 * Stands in for the relay: it keeps sent messages in memory, by tunnel and sending direction, and
 * gives them to polls from another direction. HandleSendPoll() queues, waits and builds the reply;
 * ApplyReplyFaults() then alters the reply's data, and Answer() applies the faults of the HTTP
 * response. Handlers run on server threads while tests call the public methods, so mutex_ guards
 * the queues, faults, records and poll count. messageArrived_ wakes waiting polls for a new
 * message, for EndWaitingPolls() and for destruction.
 */
#include "testing/RelayDouble.h"

#include <QCoreApplication>
#include <QEvent>
#include <nlohmann/json.hpp>

#include "common/client/CommonContext.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Testing {

namespace {

using Tunnel::Shared::Models::MessageSendPollRequest;
using Tunnel::Shared::Models::MessageSendPollResponse;
using Vorkel::Common::Client::Api::CommonContext;

constexpr const char* JsonMediaType = "application/json; charset=utf-8";

template <class Result>
std::string EnvelopeText(const Result& result) {
  return nlohmann::ordered_json(result).dump();
}

// Timed-out polls are wrapped as successes too; the time-out shows only in the status inside the
// data.
std::string SendPollEnvelope(MessageSendPollResponse data) {
  return EnvelopeText(CommonContext::SuccessResponse<MessageSendPollResponse>(std::move(data)));
}

}  // namespace

RelayDouble::RelayDouble() {
  server_.Routes().Post(std::string(Tunnel::Shared::TunnelProtocol::SendPollPath),
                        [this](const httplib::Request& request, httplib::Response& response) {
                          HandleSendPoll(request, response);
                        });
  server_.Routes().Get(std::string(Tunnel::Shared::TunnelProtocol::ServiceStatusPath),
                       [this](const httplib::Request& request, httplib::Response& response) {
                         HandleStatus(request, response);
                       });
  // Requests for paths that the relay does not serve are recorded too, so tests can see the address asked
  // for.
  const auto unknownPath = [this](const httplib::Request& request, httplib::Response& response) {
    Record(request);
    response.status = 404;
  };
  // httplib takes the first route that matches, in order of registration, so these patterns must
  // come after the real paths.
  server_.Routes().Get(".*", unknownPath);
  server_.Routes().Post(".*", unknownPath);
  // Started only when all routes are in place.
  server_.Start();
}

RelayDouble::~RelayDouble() {
  // A client that went away before the relay may leave its HTTP connections to be closed by Qt later; a
  // server thread waits on such a connection for the whole keep-alive time-out, which would hold up the stop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock, so a poll cannot miss the change between testing its condition and going
    // to sleep.
    stopping_ = true;
  }
  // Without this wake-up a waiting poll would hold its server thread, and so Stop(), until its own
  // time-out.
  messageArrived_.notify_all();
  server_.Stop();
}

// Replaces the whole set. A poll that is already waiting is answered with the new faults, as they
// are read after its wait.
void RelayDouble::SetFaults(RelayFaults faults) {
  const std::lock_guard lock(mutex_);
  faults_ = std::move(faults);
}

std::vector<RecordedRelayRequest> RelayDouble::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void RelayDouble::ClearRequests() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

// A poll counted here has already looked through the queues once, because the lock is held from
// the count until the wait releases it.
int RelayDouble::WaitingPolls() const {
  const std::lock_guard lock(mutex_);
  return waitingPolls_;
}

void RelayDouble::EndWaitingPolls() {
  {
    const std::lock_guard lock(mutex_);
    // A poll that began at generation 3 ends when this makes it 4; one that begins afterwards
    // remembers 4 and waits normally.
    ++pollGeneration_;
  }
  messageArrived_.notify_all();
}

void RelayDouble::Record(const httplib::Request& request) {
  RecordedRelayRequest recorded{request.method, request.path, request.body, std::nullopt,
                                request.get_header_value("Content-Type")};
  // Keeps a request without a Cookie header distinct from one whose header is empty.
  if (request.has_header("Cookie")) {
    recorded.cookieHeader = request.get_header_value("Cookie");
  }
  const std::lock_guard lock(mutex_);
  requests_.push_back(std::move(recorded));
}

void RelayDouble::Answer(httplib::Response& response, const std::string& envelope) {
  RelayFaults faults;
  {
    const std::lock_guard lock(mutex_);
    // Copied so that the delay below runs without the lock; otherwise one slow answer would hold
    // up every other request and SetFaults().
    faults = faults_;
  }
  if (faults.answerDelay.count() > 0) {
    server_.Pause(faults.answerDelay);
  }
  response.status = faults.statusCode.value_or(200);
  for (const std::string& cookie : faults.setCookies) {
    // set_header adds a header rather than replacing one, so each cookie gets its own line.
    response.set_header("Set-Cookie", cookie);
  }
  response.set_content(faults.rawBody.value_or(envelope), JsonMediaType);
}

// The caller must hold mutex_. The oldest message from another direction is removed and returned,
// so it is delivered once and a sender never gets its own message back.
std::optional<MessageSendPollResponse> RelayDouble::TakeMessageFor(const std::string& tunnel,
                                                                   const std::string& pollingDirection) {
  for (auto& [sendingDirection, queue] : tunnels_[tunnel]) {
    if (sendingDirection != pollingDirection && !queue.empty()) {
      MessageSendPollResponse message = std::move(queue.front());
      queue.pop_front();
      return message;
    }
  }
  return std::nullopt;
}

// Reads faults_ without locking, so the caller must hold mutex_. The direction is that of the
// client being answered, not of the message's sender.
void RelayDouble::ApplyReplyFaults(MessageSendPollResponse& reply, const std::string& direction,
                                   bool delivered) const {
  if (faults_.onlyRepliesTo && *faults_.onlyRepliesTo != direction) {
    return;
  }
  if (delivered && faults_.deliveredMessageNumber) {
    reply.SetMessageNumber(*faults_.deliveredMessageNumber);
  }
  if (delivered && faults_.deliveredMessageProtocolVersion) {
    reply.SetMessageProtocolVersion(faults_.deliveredMessageProtocolVersion);
  }
  if (delivered && faults_.deliveredMessage) {
    reply.SetMessage(faults_.deliveredMessage);
  }
  // Applies to a delivered message as well, which then carries the time-out status although it has
  // left its queue.
  if (faults_.timeoutStatus) {
    reply.SetStatus(std::string(MessageSendPollResponse::TimeoutStatus));
  }
  if (faults_.serverProtocolVersion) {
    reply.SetServerProtocolVersion(faults_.serverProtocolVersion);
  }
}

void RelayDouble::HandleSendPoll(const httplib::Request& request, httplib::Response& response) {
  Record(request);
  MessageSendPollRequest sendPoll;
  try {
    sendPoll = nlohmann::json::parse(request.body).get<MessageSendPollRequest>();
  } catch (const std::exception& failure) {
    // A body that cannot be read gets an error envelope, still with HTTP status 200 unless a fault
    // sets another.
    Answer(response, EnvelopeText(CommonContext::ErrorStringResponse(failure.what())));
    return;
  }
  const std::string tunnel = sendPoll.TunnelHashId().value_or("");
  const std::string direction = sendPoll.Direction().value_or("");

  std::unique_lock lock(mutex_);
  if (sendPoll.HasMessageToSend()) {
    MessageSendPollResponse message;
    message.SetMessage(sendPoll.Message());
    message.SetSenderPubKeyBytes(sendPoll.SenderPubKeyBytes());
    message.SetMessageNumber(sendPoll.MessageNumber());
    message.SetMessageProtocolVersion(sendPoll.MessageProtocolVersion());
    tunnels_[tunnel][direction].push_back(std::move(message));
    // All waiting polls share one condition variable, so all are woken and each checks for its own
    // tunnel and direction.
    messageArrived_.notify_all();
  }
  MessageSendPollResponse reply;
  bool delivered = false;
  // A request that only sends gets an empty reply at once.
  if (sendPoll.ExpectResponse() && sendPoll.PollingTimeout() >= 0) {
    std::optional<MessageSendPollResponse> message;
    const std::uint64_t generation = pollGeneration_;
    ++waitingPolls_;
    // The condition itself takes the message and is tested before any sleep, so a queued message
    // is delivered immediately and a time-out of 0 still gets one look.
    messageArrived_.wait_for(lock, std::chrono::milliseconds(sendPoll.PollingTimeout()), [&] {
      message = TakeMessageFor(tunnel, direction);
      return message.has_value() || stopping_ || pollGeneration_ != generation;
    });
    --waitingPolls_;
    // The message is tested, not the result of the wait, which is also true when the poll was
    // ended or the relay is stopping.
    if (message) {
      reply = std::move(*message);
      delivered = true;
    } else {
      reply.SetStatus(std::string(MessageSendPollResponse::TimeoutStatus));
    }
  }
  ApplyReplyFaults(reply, direction, delivered);
  // Answer() locks mutex_ itself, so keeping the lock here would deadlock.
  lock.unlock();
  Answer(response, SendPollEnvelope(std::move(reply)));
}

void RelayDouble::HandleStatus(const httplib::Request& request, httplib::Response& response) {
  Record(request);
  Answer(response, EnvelopeText(CommonContext::SuccessResponse2()));
}

}  // namespace Tavri::Testing
