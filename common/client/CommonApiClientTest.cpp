/*
 * Runs the API client against a relay double on loopback and checks both ends: what the relay
 * received, and what result, message or exception the caller got. The fixture ties together a
 * relay, an in-memory cookie store shared with the client, and the client itself. A typical test
 * sets the relay's faults, sends a request through WaitForTask, then reads the relay's request log
 * or the store. Faults have to be set before the request they should affect, and they stay in
 * force until replaced. The last test needs no relay and checks how the default base address is
 * assembled.
 */
#include "common/client/CommonApiClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "common/client/FileCookieProvider.h"
#include "common/client/HttpRequestError.h"
#include "common/client/MemoryCookieProvider.h"
#include "common/client/StringResponse.h"
#include "common/client/TavriApiClient.h"
#include "common/client/WaitForTask.h"
#include "testing/RelayDouble.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/MessageSendPollResponse.h"
#include "tunnel/TunnelProtocol.h"

namespace Vorkel::Common::Client::Api {
namespace {

using namespace std::chrono_literals;
using Http::HttpResponseModel;
using Http::ResponseModel;
using Http::StringResponse;
using Tavri::Client::Api::TavriApiClient;
using Tavri::Testing::RelayDouble;
using Tavri::Testing::RelayFaults;
using Tavri::Tunnel::Shared::Models::MessageSendPollRequest;
using Tavri::Tunnel::Shared::Models::MessageSendPollResponse;
namespace TunnelProtocol = Tavri::Tunnel::Shared::TunnelProtocol;

const std::string SendPollPath(TunnelProtocol::SendPollPath);
const std::string StatusPath(TunnelProtocol::ServiceStatusPath);

// Returns the same field values on each call, which lets the body test serialise a second copy and
// compare it with what the relay received.
MessageSendPollRequest SendRequest() {
  MessageSendPollRequest request;
  request.SetTunnelHashId("tunnel-1");
  request.SetAppName("test-app");
  request.SetMessage("bWVzc2FnZQ==");
  request.SetMessageNumber(1);
  request.SetDirection("client");
  request.SetPollingTimeout(-1);
  return request;
}

// A port on 127.0.0.1 where nothing listens.
quint16 UnusedPort() {
  // Port 0 lets the system pick a free port. The listener closes when probe is destroyed on
  // return, so a later connection to that number is refused as long as nothing else binds it.
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  return probe.serverPort();
}

// GoogleTest builds a new fixture for each test, so stored cookies, faults and the request log do
// not carry over from one test to the next.
class CommonApiClientTest : public ::testing::Test {
 protected:
  // Blocks until the reply is there. With httpClient left empty, the request runs on the client's
  // own HTTP client and its time-out; a given one replaces it for this request.
  HttpResponseModel<MessageSendPollResponse> Post(CommonApiClient& client,
                                                  std::shared_ptr<HttpClient> httpClient = {}) {
    return WaitForTask(
        client.JsonPostAsync<MessageSendPollResponse>({}, SendPollPath, SendRequest(), httpClient));
  }

  // Builds the wrapped form of a failure message. Pass the explanation without its final period,
  // which is added here. NpGetAsync reports the bare explanation instead.
  std::string ExplainedOther(const std::string& explanation) const {
    return "The request to " + relay_.BaseUrl() + " failed with this explanation: " + explanation + ".";
  }

  // Members are initialised in declaration order, and client_ reads relay_ and store_ in its
  // initialiser, so both must stay above it.
  RelayDouble relay_;
  std::shared_ptr<Cookie::MemoryCookieProvider> store_ = std::make_shared<Cookie::MemoryCookieProvider>();
  TavriApiClient client_{relay_.BaseUrl(), "test-app", store_, 5s};
};

TEST_F(CommonApiClientTest, PostsTheBodyAsJsonAndReadsTheReplyEnvelope) {
  const auto result = Post(client_);

  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_EQ(result.Status(), "");
  ASSERT_TRUE(result.Data().has_value());
  EXPECT_EQ(result.Data()->Status(), std::nullopt);
  const auto requests = relay_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, SendPollPath);
  EXPECT_EQ(requests[0].contentType, CommonApiClient::JsonMediaType);
  // Compares text, not parsed JSON: ordered_json keeps insertion order, so a changed key order or
  // added whitespace fails here too.
  EXPECT_EQ(requests[0].body, nlohmann::ordered_json(SendRequest()).dump());
}

// baseSuffix goes after the relay's address to form the base address, path is what the caller
// passes, and requestedPath is what the relay should log.
struct JoinCase {
  const char* name;
  std::string baseSuffix;
  std::string path;
  std::string requestedPath;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name for a
// failing parameter instead of its raw bytes.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class AddressJoinTest : public CommonApiClientTest, public ::testing::WithParamInterface<JoinCase> {};

// The join is plain concatenation, with no slash added or removed: base suffix "/api/tunnel" and
// path "status" reach the relay as "/api/tunnelstatus".
TEST_P(AddressJoinTest, PutsThePathDirectlyAfterTheBaseAddress) {
  client_.SetBaseUrl(relay_.BaseUrl() + GetParam().baseSuffix);
  // The result is ignored on purpose; what counts is the path in the relay's log, not how the
  // relay answers it.
  WaitForTask(client_.HttpGetAsync<StringResponse>(GetParam().path));
  const auto requests = relay_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, GetParam().requestedPath);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressJoinTest,
                         ::testing::Values(JoinCase{"Plain", "", StatusPath, StatusPath},
                                           JoinCase{"SplitPath", "/api", "/tunnel/status", StatusPath},
                                           JoinCase{"NoSlash", "/api/tunnel", "status", "/api/tunnelstatus"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An absent and an empty base address are treated alike, and the failure arrives as an error
// result, not as an exception.
TEST_F(CommonApiClientTest, WithoutABaseAddressNothingIsSentAndTheResultIsAnError) {
  for (const std::optional<std::string>& base :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    client_.SetBaseUrl(base);
    const auto get = WaitForTask(client_.HttpGetAsync<StringResponse>(StatusPath));
    EXPECT_TRUE(get.IsError());
    const auto post = Post(client_);
    EXPECT_TRUE(post.IsError());
    EXPECT_EQ(post.Data(), std::nullopt);
  }
  EXPECT_TRUE(relay_.Requests().empty());
}

// The first request finds an empty store and sends just the key. Its reply offers two cookies, of
// which "sid=abc" is stored without attributes, under the host without its port. The second
// request then sends "sid=abc; ApiKey=key-1", so the order of the two calls matters.
TEST_F(CommonApiClientTest, KeepsTheFirstCookieOfASuccessAndSendsItBackWithTheApiKey) {
  client_.SetApiKey("key-1");
  relay_.SetFaults({.setCookies = {"sid=abc; Path=/; HttpOnly", "other=2"}});

  EXPECT_TRUE(Post(client_).IsSuccess());
  EXPECT_EQ(store_->GetCookie("127.0.0.1"), "sid=abc");
  EXPECT_TRUE(WaitForTask(client_.HttpGetAsync<StringResponse>(StatusPath)).IsSuccess());

  const auto requests = relay_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].cookieHeader, "ApiKey=key-1");
  EXPECT_EQ(requests[1].cookieHeader, "sid=abc; ApiKey=key-1");
}

TEST_F(CommonApiClientTest, ANonSuccessStatusIsAnErrorResultAndItsCookieIsNotKept) {
  // The fault answers both requests below, which shows the same failure in its wrapped form from
  // the post and in its bare form from NpGetAsync.
  relay_.SetFaults({.statusCode = 503, .setCookies = {"sid=abc"}});

  const auto post = Post(client_);
  EXPECT_TRUE(post.IsError());
  EXPECT_EQ(post.Message(), ExplainedOther("The service answered with status 503 Service Unavailable"));
  EXPECT_EQ(post.FriendlyMessage(), std::nullopt);

  const auto np = WaitForTask(client_.NpGetAsync<StringResponse>(StatusPath));
  EXPECT_TRUE(np.IsError());
  EXPECT_EQ(np.Message(), "The service answered with status 503 Service Unavailable");
  EXPECT_EQ(store_->GetCookie("127.0.0.1"), std::nullopt);
}

// An error reported inside the envelope does not stop the cookie from being stored, unlike an HTTP
// error status. The envelope's texts reach the caller without the "The request to" wrapping.
TEST_F(CommonApiClientTest, AnEnvelopeThatReportsAnErrorIsPassedOnUnchangedAndItsCookieKept) {
  relay_.SetFaults(
      {.rawBody =
           R"({"Data":null,"Status":"error","Message":"No such tunnel","FriendlyMessage":"Try again"})",
       .setCookies = {"sid=abc"}});

  const auto result = Post(client_);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "No such tunnel");
  EXPECT_EQ(result.FriendlyMessage(), "Try again");
  EXPECT_EQ(store_->GetCookie("127.0.0.1"), "sid=abc");
}

class UnreadableReplyTest : public CommonApiClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableReplyTest, BecomesAnErrorResult) {
  relay_.SetFaults({.rawBody = GetParam()});
  const auto result = Post(client_);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Data(), std::nullopt);
  // Compares just the start, because the rest depends on which part of the body could not be read.
  EXPECT_TRUE(
      result.Message().value_or("").starts_with("The request to " + relay_.BaseUrl() + " failed with"))
      << result.Message().value_or("");
}

// The bodies range from no JSON at all to valid JSON of the wrong shape. A number given as "5" or
// 1.5 is refused rather than converted. The last body is an ordinary literal because a raw one
// would keep \xff as four characters instead of one invalid UTF-8 byte.
INSTANTIATE_TEST_SUITE_P(Bodies, UnreadableReplyTest,
                         ::testing::Values("", "null", "not json", "[]", "{\"Data\":", R"({"Data":"text"})",
                                           R"({"Status":5})", R"({"Data":{"MessageNumber":"5"}})",
                                           R"({"Data":{"MessageNumber":1.5}})",
                                           R"({"Data":{"SenderPubKeyBytes":"not base64!"}})",
                                           "{\"Message\":\"\xff\xfe\"}"));

TEST_F(CommonApiClientTest, TheOwnClientGivesUpAfterItsTimeOut) {
  TavriApiClient impatient(relay_.BaseUrl(), "test-app", store_, 200ms);
  relay_.SetFaults({.answerDelay = 5s});
  QElapsedTimer clock;
  clock.start();

  const auto result = Post(impatient);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "The request to " + relay_.BaseUrl() +
                                  " failed with this explanation: No complete answer came within 200 ms.");
  // The bound lies between the 200 ms time-out and the 5 s answer delay, so passing it proves that
  // the time-out ended the wait and not the answer.
  EXPECT_LT(clock.elapsed(), 2000);
}

// The 600 ms delay lies between the two limits: the client's own 200 ms fails and the given 5 s
// succeeds. The time-out therefore belongs to the HTTP client that carries the request, not to the
// API client.
TEST_F(CommonApiClientTest, AGivenHttpClientWithALongerTimeOutServesThatRequest) {
  TavriApiClient impatient(relay_.BaseUrl(), "test-app", store_, 200ms);
  relay_.SetFaults({.answerDelay = 600ms});

  EXPECT_TRUE(Post(impatient).IsError());
  EXPECT_TRUE(Post(impatient, CommonApiClient::CreateCrossPlatformHttpClient(5s, 5s)).IsSuccess());
}

// The connect time-out must stop once the request is out, or it would cut every long poll short.
TEST_F(CommonApiClientTest, TheConnectTimeOutDoesNotCutASlowAnswer) {
  // The answer takes 500 ms, five times the connect time-out but well inside the 5 s overall
  // limit.
  relay_.SetFaults({.answerDelay = 500ms});
  const auto quickConnect = CommonApiClient::CreateCrossPlatformHttpClient(100ms, 5s);

  EXPECT_TRUE(Post(client_, quickConnect).IsSuccess());
  EXPECT_TRUE(WaitForTask(client_.HttpGetAsync<StringResponse>(StatusPath, quickConnect)).IsSuccess());
}

TEST_F(CommonApiClientTest, CancelRequestEndsTheRunningRequestWithAnErrorResult) {
  relay_.SetFaults({.answerDelay = 5s});
  bool cancelled = false;
  // Must be set up before Post, which blocks. The timer can fire during that wait because
  // WaitForTask keeps the event loop running.
  QTimer::singleShot(100ms, [&] { cancelled = client_.CancelRequest(); });
  QElapsedTimer clock;
  clock.start();

  const auto result = Post(client_);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), ExplainedOther("The request was cancelled"));
  EXPECT_LT(clock.elapsed(), 2000);
}

// Both requests are under way when the cancel comes at 100 ms. It ends the GET, which was started
// last, while the POST still gets its answer after 800 ms.
TEST_F(CommonApiClientTest, CancelRequestReachesOnlyTheRequestStartedLast) {
  relay_.SetFaults({.answerDelay = 800ms});
  auto first = client_.JsonPostAsync<MessageSendPollResponse>({}, SendPollPath, SendRequest());
  auto second = client_.HttpGetAsync<StringResponse>(StatusPath);
  QTimer::singleShot(100ms, [&] { client_.CancelRequest(); });

  const auto secondResult = WaitForTask(std::move(second));
  const auto firstResult = WaitForTask(std::move(first));
  EXPECT_TRUE(secondResult.IsError());
  EXPECT_TRUE(firstResult.IsSuccess()) << firstResult.Message().value_or("");
}

// A true return means that a request has been started before, not that one was stopped. Cancelling
// after the end must not spill over into the next request, which the last Post checks.
TEST_F(CommonApiClientTest, CancelRequestBeforeAnyRequestIsFalseAndAfterOneChangesNothing) {
  EXPECT_FALSE(client_.CancelRequest());
  EXPECT_TRUE(Post(client_).IsSuccess());
  EXPECT_TRUE(client_.CancelRequest());
  EXPECT_TRUE(Post(client_).IsSuccess());
}

// For a refused connection both calls give the same full sentence, whereas for an error status
// NpGetAsync leaves out the address.
TEST_F(CommonApiClientTest, ARefusedConnectionIsExplainedWithoutTheNetworkText) {
  const std::string base = "http://127.0.0.1:" + std::to_string(UnusedPort());
  TavriApiClient client(base, "test-app", store_, 5s);
  const std::string expected =
      "The request to " + base + " failed: the connection was refused. Is the service running?";

  EXPECT_EQ(Post(client).Message(), expected);
  EXPECT_EQ(WaitForTask(client.NpGetAsync<StringResponse>(StatusPath)).Message(), expected);
}

TEST_F(CommonApiClientTest, AConnectionClosedWithoutAnswerIsExplainedWithTheNetworkText) {
  QTcpServer closer;
  ASSERT_TRUE(closer.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&closer, &QTcpServer::newConnection, [&closer] {
    // One newConnection signal can stand for several waiting sockets, so the loop drains the
    // queue. deleteLater puts off the deletion until control is back in the event loop.
    while (QTcpSocket* socket = closer.nextPendingConnection()) {
      socket->close();
      socket->deleteLater();
    }
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(closer.serverPort());
  TavriApiClient client(base, "test-app", store_, 5s);

  const auto http = WaitForTask(client.HttpGetAsync<StringResponse>(StatusPath));
  const auto np = WaitForTask(client.NpGetAsync<StringResponse>(StatusPath));
  EXPECT_TRUE(http.IsError());
  EXPECT_TRUE(np.IsError());
  ASSERT_TRUE(np.Message().has_value());
  // The network's wording comes from Qt and may vary, so the expected text is built from the bare
  // message that NpGetAsync returned.
  EXPECT_EQ(http.Message(), "The request to " + base +
                                " failed in transit, and the network reported: " + *np.Message() + ".");
}

// Building the cookie header throws when there is no store. That happens before sending, and
// JsonPostAsync turns the exception into an error result.
TEST_F(CommonApiClientTest, WithoutACookieStoreNothingIsSent) {
  CommonApiClient bare;
  bare.SetBaseUrl(relay_.BaseUrl());

  const auto result = Post(bare);
  EXPECT_EQ(result.Message(), ExplainedOther(std::string(CommonApiClient::MissingCookieStoreMessage)));
  EXPECT_TRUE(relay_.Requests().empty());
}

// Joined into the header, this key would read as two cookies, "ApiKey=key" and "admin=true". The
// check runs while the header is built, so the relay sees no request.
TEST_F(CommonApiClientTest, AnApiKeyThatWouldSplitTheCookieHeaderFailsTheRequestBeforeSending) {
  client_.SetApiKey("key; admin=true");
  EXPECT_TRUE(Post(client_).IsError());
  EXPECT_TRUE(WaitForTask(client_.HttpGetAsync<StringResponse>(StatusPath)).IsError());
  EXPECT_TRUE(relay_.Requests().empty());
}

// The store's path lies under a folder entry that is never created, so saving fails after the
// relay has already answered. An error result therefore does not prove that the relay did nothing
// with the request.
TEST_F(CommonApiClientTest, ACookieThatCannotBeSavedFailsAnOtherwiseSuccessfulRequest) {
  QTemporaryDir folder;
  auto fileStore = std::make_shared<Cookie::FileCookieProvider>((folder.path() + "/missing").toStdString());
  TavriApiClient client(relay_.BaseUrl(), "test-app", fileStore, 5s);
  relay_.SetFaults({.setCookies = {"sid=abc"}});

  const auto result = Post(client);
  EXPECT_TRUE(result.IsError());
  EXPECT_NE(result.Message().value_or("").find("could not be written"), std::string::npos);
}

// The byte 0xff is not valid UTF-8, and nlohmann::json throws when it has to write it. Unlike a
// failed exchange or an unreadable reply, this reaches the caller as an exception.
TEST_F(CommonApiClientTest, ABodyThatCannotBeWrittenAsJsonFailsTheOperationItself) {
  MessageSendPollRequest request = SendRequest();
  request.SetAppName("\xff");
  EXPECT_THROW(WaitForTask(client_.JsonPostAsync<MessageSendPollResponse>({}, SendPollPath, request)),
               nlohmann::json::exception);
  EXPECT_TRUE(relay_.Requests().empty());
}

TEST_F(CommonApiClientTest, TheBlockingGetYieldsTheDataAndThrowsEveryFailure) {
  // The lower-case names are matched to the same members as "Data" and its fields, so the reader
  // does not insist on the spelling used elsewhere.
  relay_.SetFaults({.rawBody = R"({"data":{"stringvalue":"up"}})"});
  EXPECT_EQ(client_.HttpGet<StringResponse>(StatusPath)->StringValue(), "up");
  // The blocking GET leaves no cancel source behind, in contrast to the blocking POST in the next
  // test.
  EXPECT_EQ(client_.CancelTokenSource(), nullptr);

  relay_.SetFaults({.rawBody = ""});
  // The exception type tells the failures apart: a body that does not parse gives the JSON
  // library's exception, an error status gives HttpRequestError.
  EXPECT_THROW(client_.HttpGet<StringResponse>(StatusPath), nlohmann::json::exception);
  relay_.SetFaults({.statusCode = 500});
  EXPECT_THROW(client_.HttpGet<StringResponse>(StatusPath), Http::HttpRequestError);
}

TEST_F(CommonApiClientTest, TheBlockingPostYieldsResultsLikeTheAsynchronousOne) {
  EXPECT_TRUE(client_.HttpPost<MessageSendPollResponse>(SendPollPath, SendRequest()).IsSuccess());
  EXPECT_NE(client_.CancelTokenSource(), nullptr);
  relay_.SetFaults({.statusCode = 500});
  EXPECT_TRUE(client_.HttpPost<MessageSendPollResponse>(SendPollPath, SendRequest()).IsError());
}

// Supplies a chosen port text and a fixed path through the virtual defaults from which
// DefaultBaseUrl assembles the address.
class PortedClient : public CommonApiClient {
 public:
  explicit PortedClient(std::string port) : port_(std::move(port)) {}
  std::string DefaultPort() const override { return port_; }
  std::string DefaultPath() const override { return "api"; }

 private:
  std::string port_;
};

TEST(DefaultBaseUrlTest, PutsThePortSeparatorOnlyBeforeAPortText) {
  EXPECT_EQ(CommonApiClient().DefaultBaseUrl(), "https://localhost/");
  EXPECT_EQ(PortedClient("8443").DefaultBaseUrl(), "https://localhost:8443/api");
  EXPECT_EQ(PortedClient(" ").DefaultBaseUrl(), "https://localhost /api");
}

}  // namespace
}  // namespace Vorkel::Common::Client::Api
