#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/LoopbackHttpServer.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/MessageSendPollResponse.h"

namespace Tavri::Testing {

// Faults the relay double shows on every answer while they are set.
struct RelayFaults {
  // Waits this long before answering, after any polling wait.
  std::chrono::milliseconds answerDelay{0};
  // Answers with this HTTP status instead of 200; the body stays the usual one.
  std::optional<int> statusCode{};
  // Answers with this body instead of the result envelope: garbage, or an envelope of the test's own.
  std::optional<std::string> rawBody{};
  // One Set-Cookie header line per value, in order.
  std::vector<std::string> setCookies{};
  // The faults below change only the send-and-poll replies to requests of this direction; none means every
  // such reply.
  std::optional<std::string> onlyRepliesTo{};
  // The reply states this relay protocol version.
  std::optional<std::string> serverProtocolVersion{};
  // The reply carries the time-out status, whatever it delivers.
  bool timeoutStatus = false;
  // A delivered message carries this number, protocol version or message text instead of the sender's.
  std::optional<std::int32_t> deliveredMessageNumber{};
  std::optional<std::string> deliveredMessageProtocolVersion{};
  std::optional<std::string> deliveredMessage{};
};

// What the double saw of one request.
struct RecordedRelayRequest {
  std::string method;
  std::string path;
  std::string body;
  std::optional<std::string> cookieHeader;
  std::string contentType;
};

// The relay service on loopback: send-and-poll and the status check at the protocol's paths. Each tunnel has
// one queue per sending direction. A message sent into a tunnel waits in its queue until a request of another
// direction polls for it; the reply carries the message with its sender's key, number and version. A poll
// that finds none waits for one up to its polling time-out, or until EndWaitingPolls, and then answers with
// the time-out status.
class RelayDouble {
 public:
  RelayDouble();
  ~RelayDouble();

  std::string BaseUrl() const { return server_.BaseUrl(); }
  void SetFaults(RelayFaults faults);
  std::vector<RecordedRelayRequest> Requests() const;
  // Older requests are forgotten, so that long runs do not grow.
  void ClearRequests();

  // Polls waiting for a message right now.
  int WaitingPolls() const;
  // Ends every poll waiting right now with the time-out status.
  void EndWaitingPolls();

 private:
  using Message = Tunnel::Shared::Models::MessageSendPollResponse;
  // Sending direction -> its undelivered messages, oldest first.
  using TunnelQueues = std::map<std::string, std::deque<Message>>;

  void HandleSendPoll(const httplib::Request& request, httplib::Response& response);
  void HandleStatus(const httplib::Request& request, httplib::Response& response);
  void Record(const httplib::Request& request);
  void Answer(httplib::Response& response, const std::string& envelope);
  // These two run with the lock held. The first takes the oldest message of another direction than the
  // poller's.
  std::optional<Message> TakeMessageFor(const std::string& tunnel, const std::string& pollingDirection);
  void ApplyReplyFaults(Message& reply, const std::string& direction, bool delivered) const;

  mutable std::mutex mutex_;
  std::condition_variable messageArrived_;
  bool stopping_ = false;
  int waitingPolls_ = 0;
  // Raised by EndWaitingPolls; a poll that sees it change stops waiting.
  std::uint64_t pollGeneration_ = 0;
  RelayFaults faults_;
  std::vector<RecordedRelayRequest> requests_;
  std::map<std::string, TunnelQueues> tunnels_;
  // Last, so that it stops, and its answers end, before the state above goes away.
  LoopbackHttpServer server_;
};

}  // namespace Tavri::Testing
