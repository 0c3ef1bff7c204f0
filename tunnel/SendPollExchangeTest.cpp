/*
 * Runs single send-and-poll exchanges over HTTP against a relay double, with one API client for
 * each end of the tunnel. The tests send a message from one end and poll from the other, in both
 * orders, and then let a poll run out. Messages are plain base64 texts here, since encryption
 * belongs to a higher layer.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include "common/client/MemoryCookieProvider.h"
#include "common/client/TavriApiClient.h"
#include "common/client/WaitForTask.h"
#include "testing/RelayDouble.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/MessageSendPollResponse.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Shared::Models {
namespace {

using namespace std::chrono_literals;
using Client::Api::TavriApiClient;
using Vorkel::Common::Bytes;
using Vorkel::Common::Client::Api::WaitForTask;
using Result = Vorkel::Common::Http::HttpResponseModel<MessageSendPollResponse>;

// Both ends of one tunnel talk through the relay double, each with an API client of its own.
class SendPollExchangeTest : public ::testing::Test {
 protected:
  // The two ends differ in sender key and message number (1 for the client, 7 for the mobile), so
  // a test can see whose message was delivered. A negative polling time-out makes a request that
  // only sends and expects no response.
  static MessageSendPollRequest Request(const std::string& direction, std::optional<std::string> message,
                                        std::int32_t pollingTimeout) {
    MessageSendPollRequest request;
    request.SetTunnelHashId("tunnel-1");
    request.SetSenderPubKeyBytes(direction == "client" ? Bytes{1, 2, 3} : Bytes{4, 5});
    request.SetAppName("test-app");
    request.SetMessage(std::move(message));
    request.SetMessageNumber(direction == "client" ? 1 : 7);
    request.SetMessageProtocolVersion("1.0.0");
    request.SetDirection(direction);
    request.SetPollingTimeout(pollingTimeout);
    request.SetExpectResponse(pollingTimeout >= 0);
    return request;
  }

  QCoro::Task<Result> Exchange(TavriApiClient& client, MessageSendPollRequest request) {
    return client.JsonPostAsync<MessageSendPollResponse>({}, std::string(TunnelProtocol::SendPollPath),
                                                         std::move(request));
  }

  // Must be declared before the two API clients, whose initialisers ask it for its address.
  Testing::RelayDouble relay_;
  // The 5 second request time-out is longer than the longest poll in these tests, 3000 ms, so a
  // waiting poll is not cut off by the client.
  TavriApiClient desktop_{relay_.BaseUrl(), "test-app", nullptr, 5s};
  TavriApiClient phone_{relay_.BaseUrl(), "test-app", nullptr, 5s};
};

TEST_F(SendPollExchangeTest, APollOfTheOtherEndReceivesTheMessageSent) {
  const Result sent = WaitForTask(Exchange(desktop_, Request("client", "aGVsbG8=", -1)));
  ASSERT_TRUE(sent.IsSuccess());
  EXPECT_FALSE(sent.Data()->IsTimeout());

  // The poll carries no message of its own and asks from the other direction, so it gets what the
  // desktop has left at the relay.
  const Result received = WaitForTask(Exchange(phone_, Request("mobile", std::nullopt, 1000)));
  ASSERT_TRUE(received.IsSuccess());
  ASSERT_TRUE(received.Data());
  EXPECT_EQ(received.Data()->Message(), "aGVsbG8=");
  EXPECT_EQ(received.Data()->MessageNumber(), 1);
  EXPECT_EQ(received.Data()->SenderPubKeyBytes(), (Bytes{1, 2, 3}));
  EXPECT_EQ(received.Data()->MessageProtocolVersion(), "1.0.0");
  EXPECT_FALSE(received.Data()->IsTimeout());
}

TEST_F(SendPollExchangeTest, AWaitingPollIsAnsweredWhenThePeerSends) {
  // A QCoro task starts when it is created, not when it is awaited, so this poll is under way
  // while the phone sends.
  auto polling = Exchange(desktop_, Request("client", std::nullopt, 3000));
  QElapsedTimer clock;
  clock.start();
  const Result sent = WaitForTask(Exchange(phone_, Request("mobile", "cmVwbHk=", -1)));
  ASSERT_TRUE(sent.IsSuccess());

  const Result received = WaitForTask(std::move(polling));
  ASSERT_TRUE(received.IsSuccess());
  EXPECT_EQ(received.Data()->Message(), "cmVwbHk=");
  EXPECT_EQ(received.Data()->MessageNumber(), 7);
  // Well under the 3000 ms polling time-out: the peer's message ended the wait, not the time-out.
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(SendPollExchangeTest, APollThatFindsNothingGetsTheTimeOutStatusAfterItsPollingTimeOut) {
  // The desktop leaves a message of its own first; the poll below must not get it back.
  WaitForTask(Exchange(desktop_, Request("client", "b3du", -1)));
  QElapsedTimer clock;
  clock.start();

  const Result result = WaitForTask(Exchange(desktop_, Request("client", std::nullopt, 200)));
  // A poll that ran out is still a successful HTTP exchange; the record's time-out flag tells the
  // difference.
  ASSERT_TRUE(result.IsSuccess());
  EXPECT_TRUE(result.Data()->IsTimeout());
  EXPECT_EQ(result.Data()->Message(), std::nullopt);
  EXPECT_GE(clock.elapsed(), 200);
}

}  // namespace
}  // namespace Tavri::Tunnel::Shared::Models
