#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/client/WaitForTask.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/proto/ProtoBase.h"
#include "testing/RelayDouble.h"
#include "tunnel/QrCommand.h"
#include "tunnel/TunnelClient.h"

namespace Tavri::Tunnel::Client {
namespace {

using namespace std::chrono_literals;
using Testing::RelayDouble;
using Testing::RelayFaults;
using Vorkel::Common::Client::Api::WaitForTask;
namespace Proto = Vorkel::Common::Proto;

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

std::string ReplyBody(std::int32_t number, const char* status = nullptr,
                      const char* serverVersion = nullptr) {
  nlohmann::ordered_json data = {
      {"Message", nullptr},
      {"SenderPubKeyBytes", ""},
      {"MessageNumber", number},
      {"MessageProtocolVersion", "1.0.0"},
      {"Status", status ? nlohmann::ordered_json(status) : nullptr},
      {"ServerProtocolVersion", serverVersion ? nlohmann::ordered_json(serverVersion) : nullptr}};
  return nlohmann::ordered_json{{"Data", data}, {"Status", ""}, {"Message", ""}, {"FriendlyMessage", ""}}
      .dump();
}

nlohmann::json LastRequest(const RelayDouble& relay) {
  return nlohmann::json::parse(relay.Requests().back().body);
}

class TunnelClientTest : public ::testing::Test {
 protected:
  void SetUp() override { desktop_.InitClientApplication(); }

  TunnelClient::SendPollResult Poll(std::int32_t pollingTimeoutMs = 0) {
    return WaitForTask(desktop_.MessagePoll(pollingTimeoutMs));
  }

  RelayDouble relay_;
  TunnelClient desktop_{relay_.BaseUrl(), "desk", std::nullopt, nullptr, {2s, 1s, 5s}};
};

TEST(TunnelClientSetUpTest, ANewClientHasNoKeysAndNumbersAtZero) {
  const TunnelClient client("https://relay.example", "desk", std::nullopt, nullptr);
  EXPECT_EQ(client.Direction(), TunnelClient::DirectionClient);
  EXPECT_EQ(client.ReceivingDirection(), TunnelClient::DirectionMobile);
  EXPECT_EQ(client.MessageNumber(), 0);
  EXPECT_EQ(client.ExpectedResponseNumber(), 0);
  EXPECT_FALSE(client.IsPeerMessageProtocolVersionPinned());
  EXPECT_FALSE(client.SessionKey());
  EXPECT_FALSE(client.SenderAsym());
  EXPECT_THROW(client.GetQrString("x"), std::logic_error);
  EXPECT_THROW(client.SenderPubKey(), std::logic_error);
  EXPECT_EQ(client.DefaultBaseUrl(), "https://localhost:443/");
}

TEST(TunnelClientSetUpTest, TheDirectionDecidesThePeersDirection) {
  const TunnelClient mobile(std::string(TunnelClient::DirectionMobile), "phone", nullptr);
  EXPECT_EQ(mobile.ReceivingDirection(), TunnelClient::DirectionClient);
  EXPECT_EQ(mobile.BaseUrl(), std::nullopt);
  const TunnelClient other(std::string("sideways"), "x", nullptr);
  EXPECT_EQ(other.ReceivingDirection(), TunnelClient::DirectionMobile);
}

TEST(TunnelClientSetUpTest, EveryDesktopSetUpMakesNewKeysAndANewTunnel) {
  TunnelClient client("https://relay.example", "desk", std::nullopt, nullptr);
  client.SetReceiverAsym(AsymKeyItem(Vorkel::Common::Crypto::CryptoUtils::GetRandomEccKeyPair()));
  client.ResetPeerMessageProtocolVersion("1.0.0");
  client.InitClientApplication();
  const std::string firstTunnel = client.TunnelHashId().value();
  const std::string firstKey = client.SessionKey()->key_bytes();
  EXPECT_EQ(client.MessageNumber(), 0);
  EXPECT_EQ(client.ExpectedResponseNumber(), 1);
  EXPECT_FALSE(client.IsPeerMessageProtocolVersionPinned());
  EXPECT_TRUE(client.ReceiverAsym()) << "the phone's key is the session's business";
  EXPECT_EQ(client.SessionKey()->key_bytes().size(), 32u);
  EXPECT_EQ(client.SenderAsym()->PublicKey().key_algo(), Proto::KEY_ALGO_HYBRID_EC_ML_KEM);
  EXPECT_EQ(*client.TunnelHashId(),
            Vorkel::Common::Crypto::CryptoUtils::GetTunnelHashId(*client.SenderPubKeyBytes()));
  EXPECT_EQ(*client.TunnelHashId(), client.SenderAsym()->KeyId());

  client.InitClientApplication();
  EXPECT_NE(client.TunnelHashId(), firstTunnel);
  EXPECT_NE(client.SessionKey()->key_bytes(), firstKey);
}

TEST(TunnelClientSetUpTest, TheQrCommandCarriesTheSixPairsAndTheWholeSessionKeyRecord) {
  TunnelClient client("https://relay.example/t", "desk", std::nullopt, nullptr);
  client.InitClientApplication();
  const auto command = Vorkel::Common::Data::QrCommand::Create(client.GetQrString("unwrap"));
  ASSERT_TRUE(command.IsValidCmd());
  ASSERT_EQ(command.Params().size(), 6u);
  const char* keys[] = {"ver", "cmd", "server", "pubhash", "sessionkey", "protocol"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(command.Params()[i].first, keys[i]);
  EXPECT_EQ(command.QrVer(), "2");
  EXPECT_EQ(command.Cmd(), "unwrap");
  EXPECT_EQ(command.Server(), "https://relay.example/t");
  EXPECT_EQ(command.ClientPubHash(), client.TunnelHashId());
  EXPECT_EQ(command.ClientProtocolVersion(), TunnelClient::CurrentMessageProtocolVersion);
  const auto key = Proto::CreateFromBase64<Proto::CryptoKey>(command.SessionKey());
  ASSERT_TRUE(key);
  EXPECT_TRUE(Proto::ProtoBase::Equals(*key, *client.SessionKey()));
}

TEST(TunnelClientSetUpTest, PinningKeepsTheTextExactlyAndBlankUnpins) {
  TunnelClient client("https://relay.example", "desk", std::nullopt, nullptr);
  client.ResetPeerMessageProtocolVersion("1.2.0 ");
  EXPECT_TRUE(client.IsPeerMessageProtocolVersionPinned());
  EXPECT_EQ(client.PeerMessageProtocolVersion(), "1.2.0 ");
  client.ResetPeerMessageProtocolVersion("  ");
  EXPECT_FALSE(client.IsPeerMessageProtocolVersionPinned());
  EXPECT_EQ(client.PeerMessageProtocolVersion(), std::nullopt);
}

TEST(TunnelClientSetUpTest, OnlyPollsAboveTenSecondsUseTheLongPollClient) {
  const TunnelClient client("https://relay.example", "desk", std::nullopt, nullptr);
  EXPECT_EQ(client.GetHttpClient(10000), nullptr);
  EXPECT_EQ(client.GetHttpClient(-1), nullptr);
  EXPECT_EQ(client.GetHttpClient(10001), client.PollingHttpClient());
  EXPECT_EQ(client.PollingHttpClient()->Timeout(), 200s);
}

struct UrlCase {
  const char* address;
  std::optional<std::string> error;
};

TEST(TunnelClientSetUpTest, ValidateTunnelUrl) {
  const UrlCase cases[] = {
      {"https://relay.example", std::nullopt},
      {"http://127.0.0.1:8080/tunnel/", std::nullopt},
      {"HTTPS://Relay.Example:443/a/b", std::nullopt},
      {"   ", "The relay address is empty."},
      {"https://relay.example/?a=b",
       "The relay address 'https://relay.example/?a=b' must not contain '#', '?' or '&'."},
      {"https://relay.example/#top",
       "The relay address 'https://relay.example/#top' must not contain '#', '?' or '&'."},
      {"https://relay.example/a&b",
       "The relay address 'https://relay.example/a&b' must not contain '#', '?' or '&'."},
      {"relay.example/path", "The relay address 'relay.example/path' is not an absolute address."},
      {"ftp://relay.example",
       "The relay address 'ftp://relay.example' uses the scheme 'ftp', but only http and https are "
       "accepted."},
      {"https://user:secret@relay.example",
       "The relay address 'https://user:secret@relay.example' must not carry a user name or password."},
  };
  for (const UrlCase& c : cases) {
    EXPECT_EQ(TunnelClient::ValidateTunnelUrl(c.address), c.error) << c.address;
  }
  EXPECT_EQ(TunnelClient::ValidateTunnelUrl(std::nullopt), "The relay address is empty.");
}

TEST(TunnelClientSetUpTest, TheQrCommandsVersionMustBePresentAndNotNewer) {
  Vorkel::Common::Data::QrCommand command;
  EXPECT_TRUE(TunnelClient::ValidateQrCommandProtocolVersion(nullptr));
  EXPECT_TRUE(TunnelClient::ValidateQrCommandProtocolVersion(&command));
  command.SetClientProtocolVersion("1.3.0");
  EXPECT_FALSE(TunnelClient::ValidateQrCommandProtocolVersion(&command));
  command.SetClientProtocolVersion("2.0.0");
  EXPECT_TRUE(TunnelClient::ValidateQrCommandProtocolVersion(&command));
}

// The worked example of the numbering rule: replies are checked against the number expected next, which an
// accepted positive number moves past itself, skipping any gap.
TEST_F(TunnelClientTest, ReplyNumberingWorkedExample) {
  struct Step {
    std::int32_t replyNumber;
    std::optional<std::string> error;
    std::int32_t expectedAfter;
  };
  const Step steps[] = {
      {0, std::nullopt, 1},
      {5, std::nullopt, 6},
      {5,
       "The relay delivered the peer's message number 5, but the next message from the peer must be number 6 "
       "or "
       "higher.",
       6},
      {9, std::nullopt, 10},
  };
  std::int32_t sent = 0;
  for (const Step& step : steps) {
    RelayFaults faults;
    faults.rawBody = ReplyBody(step.replyNumber);
    relay_.SetFaults(faults);
    const std::int32_t expectedBefore = desktop_.ExpectedResponseNumber();
    const auto result = Poll();
    ++sent;
    EXPECT_EQ(result.IsError(), step.error.has_value()) << step.replyNumber;
    if (step.error) {
      EXPECT_EQ(result.Message(), step.error);
    }
    EXPECT_EQ(desktop_.ExpectedResponseNumber(), step.expectedAfter) << step.replyNumber;
    EXPECT_EQ(desktop_.MessageNumber(), sent);
    const auto request = LastRequest(relay_);
    EXPECT_EQ(request["MessageNumber"], sent);
    EXPECT_EQ(request["ExpectedResponseNumber"], expectedBefore);
  }
}

struct ReplyCase {
  const char* name;
  RelayFaults faults;
  std::optional<std::string> error;
  std::int32_t expectedAfter;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class TunnelReplyCheckTest : public TunnelClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(TunnelReplyCheckTest, ChecksEveryReply) {
  relay_.SetFaults(GetParam().faults);
  const auto result = Poll();
  EXPECT_EQ(result.IsError(), GetParam().error.has_value());
  if (GetParam().error) {
    EXPECT_NE(result.Message().value_or("").find(*GetParam().error), std::string::npos)
        << result.Message().value_or("");
    EXPECT_FALSE(result.Data());
  }
  EXPECT_EQ(desktop_.ExpectedResponseNumber(), GetParam().expectedAfter);
  EXPECT_EQ(desktop_.MessageNumber(), 1) << "a failed exchange uses up its number";
}

RelayFaults Body(std::string body) {
  RelayFaults faults;
  faults.rawBody = std::move(body);
  return faults;
}

RelayFaults Status(int status) {
  RelayFaults faults;
  faults.statusCode = status;
  return faults;
}

const ReplyCase ReplyCases[] = {
    {"RelayReportsError",
     Body(R"({"Data":null,"Status":"error","Message":"relay says no","FriendlyMessage":"Try later"})"),
     "relay says no", 1},
    {"HttpStatus500", Status(500), "500", 1},
    {"NotJson", Body("<html>"), "", 1},
    {"JsonNull", Body("null"), "", 1},
    {"NoRecord", Body(R"({"Data":null,"Status":""})"), "The relay's reply holds no send-and-poll record.", 1},
    {"QuotedNumber", Body(R"({"Data":{"MessageNumber":"3"}})"), "MessageNumber", 1},
    {"NewerRelay", Body(ReplyBody(3, nullptr, "2.0.0")), "relay protocol version 2.0.0 is newer", 1},
    {"OlderRelay", Body(ReplyBody(3, nullptr, "0.9.0")), std::nullopt, 4},
    {"UnreadableRelayVersion", Body(ReplyBody(3, nullptr, "v1")), "relay protocol version 'v1'", 1},
    {"TimeoutWithNumber", Body(ReplyBody(4, "timeout")), "ran out before the peer answered", 1},
    {"TimeoutInOtherCase", Body(ReplyBody(4, "Timeout")), std::nullopt, 5},
    {"NegativeNumber", Body(ReplyBody(-7)), std::nullopt, 1},
    {"LastUsableNumber", Body(ReplyBody(Int32Max - 1)), std::nullopt, Int32Max},
    {"NumberBeyondTheLast", Body(ReplyBody(Int32Max)), "beyond the highest number", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TunnelReplyCheckTest, ::testing::ValuesIn(ReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelClientTest, SendWaitsForNothingAndPollSendsNoMessage) {
  ASSERT_TRUE(WaitForTask(desktop_.MessageSend("bWVzc2FnZQ==")).IsSuccess());
  auto request = LastRequest(relay_);
  EXPECT_EQ(request["Message"], "bWVzc2FnZQ==");
  EXPECT_EQ(request["PollingTimeout"], -1);
  EXPECT_EQ(request["ExpectResponse"], false);
  EXPECT_EQ(request["MessageNumber"], 1);

  relay_.SetFaults(Body(ReplyBody(0)));
  ASSERT_TRUE(Poll(0).IsSuccess());
  request = LastRequest(relay_);
  EXPECT_TRUE(request["Message"].is_null());
  EXPECT_EQ(request["PollingTimeout"], 0);
  EXPECT_EQ(request["ExpectResponse"], true);
  EXPECT_EQ(request["MessageNumber"], 2);
  EXPECT_EQ(request["Direction"], "client");
  EXPECT_EQ(request["AppName"], "desk");
  EXPECT_EQ(request["TunnelHashId"], *desktop_.TunnelHashId());
}

TEST_F(TunnelClientTest, APollThatFindsNothingEndsWithTheTimeOutError) {
  const auto result = Poll(100);
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "The relay's wait for the peer's message ran out before the peer answered.");
}

TEST_F(TunnelClientTest, NoNumberBeyondTheLastIsSent) {
  desktop_.SetMessageNumber(TunnelClient::MaxMessageNumber - 1);
  relay_.SetFaults(Body(ReplyBody(0)));
  EXPECT_TRUE(Poll().IsSuccess());
  EXPECT_EQ(LastRequest(relay_)["MessageNumber"], TunnelClient::MaxMessageNumber);
  const std::size_t posted = relay_.Requests().size();

  const auto result = Poll();
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(),
            "The message numbers of this QR command are used up; a new QR command is needed.");
  EXPECT_EQ(desktop_.MessageNumber(), TunnelClient::MaxMessageNumber);
  EXPECT_EQ(relay_.Requests().size(), posted);
}

TEST_F(TunnelClientTest, IsServiceUpOnlyWhenTheRelayAnswersWithSuccess) {
  EXPECT_TRUE(WaitForTask(desktop_.IsServiceUp()));
  EXPECT_EQ(relay_.Requests().back().path, "/api/tunnel/status");
  relay_.SetFaults(Status(503));
  EXPECT_FALSE(WaitForTask(desktop_.IsServiceUp()));
  relay_.SetFaults(Body(R"({"Status":"error","Message":"down"})"));
  EXPECT_FALSE(WaitForTask(desktop_.IsServiceUp()));

  TunnelClient unreachable("http://127.0.0.1:1", "desk", std::nullopt, nullptr, {2s, 1s, 5s});
  EXPECT_FALSE(WaitForTask(unreachable.IsServiceUp()));
}

}  // namespace
}  // namespace Tavri::Tunnel::Client
