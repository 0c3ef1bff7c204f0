#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <nlohmann/json.hpp>

#include "common/client/DiscoveryClient.h"
#include "common/client/MemoryCookieProvider.h"
#include "common/client/WaitForTask.h"
#include "common/proto/ProtoBaseJson.h"
#include "common/proto/TypedContainers.h"
#include "testing/HostileHttpServer.h"
#include "tunnel/TunnelClient.h"

namespace Tavri::Tunnel::Client {
namespace {

using namespace std::chrono_literals;
using Testing::HostileConnection;
using Testing::HostileHttpServer;
using Testing::HostileRequest;
using Vorkel::Common::Client::Api::WaitForTask;
using Vorkel::Common::Client::Cookie::MemoryCookieProvider;

constexpr const char* ApiKey = "secret-api-key";
constexpr auto RequestTimeout = 1500ms;
// Error texts quote at most a short prefix of what the server sent.
constexpr std::size_t MaxMessageLength = 600;

enum class Peer { RelaySendPoll, RelayStatus, Discovery };

std::string GenuineAnswer(Peer peer) {
  const nlohmann::json empty = {{"Status", ""}, {"Message", ""}, {"FriendlyMessage", ""}};
  switch (peer) {
    case Peer::RelaySendPoll: {
      nlohmann::json envelope = empty;
      envelope["Data"] = {{"Message", nullptr}, {"MessageNumber", 0}, {"MessageProtocolVersion", "1.0.0"}};
      return HostileHttpServer::Answer(200, envelope.dump(), "Content-Type: application/json\r\n");
    }
    case Peer::RelayStatus:
      return HostileHttpServer::Answer(200, empty.dump(), "Content-Type: application/json\r\n");
    case Peer::Discovery:
      return HostileHttpServer::Answer(200, "https://relay.example.test");
  }
  return {};
}

// Where the hostile answers may point.
struct Places {
  std::string server;
  std::string decoy;
};

struct HostileCase {
  const char* name;
  Peer peer;
  // Writes the hostile answer; returns false to let the genuine answer go out instead.
  std::function<bool(const HostileRequest&, HostileConnection&, const Places&)> answer;
  // The first exchange fails with a message containing this; none means it succeeds.
  std::optional<std::string> error;
  // The first exchange is over within this.
  std::chrono::milliseconds within;
  // When set, the process's memory may grow by less than this during the first exchange.
  std::size_t maxPeakGrowth = 0;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// Each redirect ends its connection, as a server that moves a request elsewhere typically does.
bool Redirect(HostileConnection& connection, int status, const std::string& location) {
  connection.EndAfterThisAnswer();
  return connection.Write(
      HostileHttpServer::Answer(status, "", "Location: " + location + "\r\nConnection: close\r\n"));
}

bool Stall(HostileConnection& connection) {
  connection.Stall(5s);
  connection.EndAfterThisAnswer();
  return true;
}

// A body without a length ends when the connection does.
bool StreamUnannounced(HostileConnection& connection, std::size_t bytes) {
  connection.Write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
  connection.WriteFiller(bytes);
  connection.EndAfterThisAnswer();
  return true;
}

constexpr std::size_t HugeReplyBytes = 200'000'000;

// A send-poll envelope whose message is filler, written a piece at a time so that the server holds none of
// it; heldBack bytes of its end never come.
bool WriteHugeReply(HostileConnection& connection, std::size_t heldBack) {
  const std::string head = R"({"Status":"","Message":"","FriendlyMessage":"","Data":{"Message":")";
  const std::string tail = R"(","MessageNumber":0,"MessageProtocolVersion":"1.0.0"}})";
  const std::size_t filler = HugeReplyBytes - head.size() - tail.size();
  connection.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   std::to_string(HugeReplyBytes) + "\r\n\r\n" + head);
  connection.WriteFiller(filler);
  return connection.Write(std::string_view(tail).substr(0, tail.size() - heldBack));
}

// The process's memory figures from /proc/self/status, in bytes.
std::size_t MemoryFigure(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  ADD_FAILURE() << name << " is not in /proc/self/status";
  return 0;
}

// Starts a new peak: what earlier tests of this process used does not count.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Each case: a relay or discovery server misbehaves on the first request; then the same client asks again and
// gets a genuine answer within its own time-out. A decoy server on another origin must never be reached.
class HostileRelayTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  struct Outcome {
    bool success = false;
    std::string message;
    qint64 elapsedMs = 0;
  };

  Outcome Exchange() {
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    switch (GetParam().peer) {
      case Peer::RelaySendPoll: {
        const auto result = WaitForTask(desktop_.MessageSendPoll(std::nullopt, 0));
        outcome = {result.IsSuccess(), result.Message().value_or("")};
        break;
      }
      case Peer::RelayStatus: {
        const auto result = WaitForTask(desktop_.HttpGetAsync<Vorkel::Common::Proto::StringObject>(
            std::string(TunnelClient::ServiceStatusPath)));
        outcome = {result.IsSuccess(), result.Message().value_or("")};
        break;
      }
      case Peer::Discovery: {
        const auto result = WaitForTask(discovery_.DiscoverDomainConfigurationAsync("example.test"));
        outcome = {result.IsSuccess(), result.Message().value_or("")};
        break;
      }
    }
    outcome.elapsedMs = clock.elapsed();
    return outcome;
  }

  std::atomic<bool> genuine_{false};
  HostileHttpServer decoy_{[](const HostileRequest&, HostileConnection& connection) {
    connection.Write(HostileHttpServer::Answer(200, "decoy"));
  }};
  Places places_;
  HostileHttpServer server_{[this](const HostileRequest& request, HostileConnection& connection) {
    if (genuine_ || !GetParam().answer(request, connection, places_)) {
      connection.Write(GenuineAnswer(GetParam().peer));
    }
  }};
  std::shared_ptr<MemoryCookieProvider> cookies_ = std::make_shared<MemoryCookieProvider>();
  TunnelClient desktop_{server_.BaseUrl(), "desk", std::nullopt, cookies_, {RequestTimeout, 1s, 10s}};
  Discovery::Client::DiscoveryClient discovery_{
      {.urlPrefix = server_.BaseUrl() + "/",
       .urlSuffix = "/relay",
       .timeout = RequestTimeout,
       .platform = std::string(Discovery::Client::DiscoveryClient::NoDnsPlatform)}};
};

TEST_P(HostileRelayTest, GetsAClearErrorAndNothingMore) {
  places_ = {server_.BaseUrl(), decoy_.BaseUrl()};
  desktop_.SetApiKey(ApiKey);
  desktop_.InitClientApplication();

  ResetPeakMemory();
  const std::size_t before = MemoryFigure("VmRSS");
  const Outcome first = Exchange();
  if (GetParam().maxPeakGrowth > 0) {
    const std::size_t peak = MemoryFigure("VmHWM");
    EXPECT_LT(peak - std::min(peak, before), GetParam().maxPeakGrowth)
        << "peak " << peak << ", before " << before;
  }
  EXPECT_EQ(first.success, !GetParam().error.has_value()) << first.message.substr(0, 300);
  if (GetParam().error) {
    EXPECT_NE(first.message.find(*GetParam().error), std::string::npos) << first.message.substr(0, 300);
  }
  EXPECT_LE(first.message.size(), MaxMessageLength);
  EXPECT_LT(first.elapsedMs, GetParam().within.count());

  EXPECT_TRUE(decoy_.Requests().empty()) << "a request left the origin";
  // Whatever the server sent as a cookie, what the client keeps is a cookie it can send back.
  const std::string stored = cookies_->GetCookie("127.0.0.1").value_or("");
  EXPECT_EQ(stored.find_first_of("\x01\r\n "), std::string::npos) << stored;

  // Redirects are followed a bounded number of times: the first exchange, at most MaxRedirects redirects, a
  // resend by Qt and the genuine exchange below.
  EXPECT_LE(server_.Requests().size(),
            static_cast<std::size_t>(Vorkel::Common::Client::Api::HttpClient::MaxRedirects + 2));

  genuine_ = true;
  const Outcome next = Exchange();
  EXPECT_TRUE(next.success) << next.message.substr(0, 300);
  EXPECT_LT(next.elapsedMs, (RequestTimeout + 500ms).count());

  // Qt's network thread may still be reading what the server sent (a huge header line takes it about a
  // minute); it closes the connection once it is done. A test that ended earlier would leave it busy at exit.
  QElapsedTimer clock;
  clock.start();
  while (!server_.WaitForAnswersToEnd(10ms) && clock.elapsed() < 180'000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

const HostileCase HostileCases[] = {
    {"RedirectToAnotherServer", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places& places) {
       return Redirect(connection, 307, places.decoy + "/poll");
     },
     "redirected the request to another server", 1000ms},
    {"RedirectToAnotherHostName", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places& places) {
       std::string sameSocket = places.server;
       sameSocket.replace(sameSocket.find("127.0.0.1"), 9, "localhost");
       return Redirect(connection, 308, sameSocket + "/poll");
     },
     "redirected the request to another server", 1000ms},
    {"RedirectWithinTheOrigin", Peer::RelaySendPoll,
     [](const HostileRequest& request, auto& connection, const Places&) {
       return request.path != "/moved" && Redirect(connection, 307, "/moved");
     },
     std::nullopt, 1000ms},
    {"EndlessRedirectsWithinTheOrigin", Peer::RelaySendPoll,
     [](const HostileRequest& request, auto& connection, const Places& places) {
       return Redirect(connection, 307, places.server + request.path + "x");
     },
     // Mostly "redirected the request more than 5 times"; now and then Qt resends a redirected request on a
     // connection the server is closing and reports its own error instead.
     "failed", 1000ms},
    {"AnnouncedHugeBody", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 314572800\r\n\r\n{");
       return Stall(connection);
     },
     "larger than the 256 MiB", 1000ms},
    {"HugeHeaderLine", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       connection.Write("HTTP/1.1 200 OK\r\nX-Filler: ");
       connection.WriteFiller(64 * 1024 * 1024);
       connection.EndAfterThisAnswer();
       return connection.Write("\r\nContent-Length: 2\r\n\r\n{}");
     },
     "No complete answer came within", RequestTimeout + 1000ms},
    {"NoAnswer", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) { return Stall(connection); },
     "No complete answer came within", RequestTimeout + 1000ms},
    {"SetCookieWithAControlCharacter", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       std::string answer = GenuineAnswer(Peer::RelaySendPoll);
       answer.insert(answer.find("\r\n") + 2, "Set-Cookie: sid=1\x01x\r\n");
       return connection.Write(answer);
     },
     std::nullopt, 1000ms},
    {"HugeReasonPhrase", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       connection.Write("HTTP/1.1 500 ");
       connection.WriteFiller(100'000);
       return connection.Write("\r\nContent-Length: 0\r\n\r\n");
     },
     "status 500", 1000ms},
    {"UnendedTextQuotedByTheParser", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       return connection.Write(HostileHttpServer::Answer(200, "[\"" + std::string(500'000, 'x')));
     },
     "parse error", 1000ms},
    // The answer starts just before the time-out; reading its 60 MB, which takes about 0.1 s, takes the
    // exchange past it.
    {"AnswerReadPastTheTimeOut", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       nlohmann::json envelope = {{"Status", ""}, {"Message", ""}, {"FriendlyMessage", ""}};
       envelope["Data"] = {{"Message", std::string(60'000'000, 'x')}, {"MessageNumber", 0}};
       const std::string answer = HostileHttpServer::Answer(200, envelope.dump());
       std::this_thread::sleep_for(RequestTimeout - 20ms);
       return connection.Write(answer);
     },
     "within", RequestTimeout + 3000ms},
    // A reply just under the cap costs the process less than twice its size, and the time-out ends it on
    // time.
    {"HugeReplyThatNeverEnds", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       WriteHugeReply(connection, 1);
       return Stall(connection);
     },
     "No complete answer came within", RequestTimeout + 500ms, 2 * HugeReplyBytes},
    // One that comes whole within the time-out is read at little more than its own size.
    {"HugeReplyReadWhole", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) { return WriteHugeReply(connection, 0); }, std::nullopt,
     RequestTimeout, 2 * HugeReplyBytes},
    // Its read, the parse of about 0.2 s included, takes the exchange past the time-out; it stops there.
    {"HugeReplyReadPastTheTimeOut", Peer::RelaySendPoll,
     [](const auto&, auto& connection, const Places&) {
       std::this_thread::sleep_for(RequestTimeout - 150ms);
       return WriteHugeReply(connection, 0);
     },
     "within", RequestTimeout + 500ms, 2 * HugeReplyBytes},
    {"StreamedBodyBeyondItsCap", Peer::RelayStatus,
     [](const auto&, auto& connection, const Places&) {
       return StreamUnannounced(connection, 50 * 1024 * 1024);
     },
     "larger than the 1 MiB", 1000ms},
    {"DiscoveryRedirectToAnotherServer", Peer::Discovery,
     [](const auto&, auto& connection, const Places& places) {
       return Redirect(connection, 302, places.decoy + "/relay");
     },
     "No relay service could be found", 1000ms},
    {"DiscoveryAnnouncedHugeAnswer", Peer::Discovery,
     [](const auto&, auto& connection, const Places&) {
       connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n");
       connection.WriteFiller(209'715'200);
       connection.EndAfterThisAnswer();
       return true;
     },
     "No relay service could be found", 1000ms},
    {"DiscoveryStreamedHugeAnswer", Peer::Discovery,
     [](const auto&, auto& connection, const Places&) { return StreamUnannounced(connection, 209'715'200); },
     "No relay service could be found", 1000ms},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileRelayTest, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Tavri::Tunnel::Client
