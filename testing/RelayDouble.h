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
};

// What the double saw of one request.
struct RecordedRelayRequest {
  std::string method;
  std::string path;
  std::string body;
  std::optional<std::string> cookieHeader;
  std::string contentType;
};

// The relay service on loopback: send-and-poll and the status check at the protocol's paths. A message sent
// into a tunnel waits in the tunnel until a request of the other direction polls for it; a poll that finds
// none waits for one up to its polling time-out and then answers with the time-out status.
class RelayDouble {
 public:
  RelayDouble();
  ~RelayDouble();

  std::string BaseUrl() const { return server_.BaseUrl(); }
  void SetFaults(RelayFaults faults);
  std::vector<RecordedRelayRequest> Requests() const;

 private:
  struct StoredMessage {
    std::string direction;
    Tunnel::Shared::Models::MessageSendPollResponse message;
  };

  void HandleSendPoll(const httplib::Request& request, httplib::Response& response);
  void HandleStatus(const httplib::Request& request, httplib::Response& response);
  void Record(const httplib::Request& request);
  void Answer(httplib::Response& response, const std::string& envelope);
  std::optional<Tunnel::Shared::Models::MessageSendPollResponse> TakeMessageFor(const std::string& tunnel,
                                                                                const std::string& direction);

  mutable std::mutex mutex_;
  std::condition_variable messageArrived_;
  bool stopping_ = false;
  RelayFaults faults_;
  std::vector<RecordedRelayRequest> requests_;
  std::map<std::string, std::deque<StoredMessage>> tunnels_;
  // Last, so that it stops, and its answers end, before the state above goes away.
  LoopbackHttpServer server_;
};

}  // namespace Tavri::Testing
