/*
 * Pins the JSON form of the send-poll request and of the response envelope in both directions.
 * Writing is compared as whole texts, so names, order and defaults all count. Reading runs through
 * a table in which each input carries either a check of the result or none, meaning that it must
 * throw. Names match whatever their case, unknown members are skipped and missing ones keep their
 * defaults, but a value of the wrong JSON type is refused, not converted.
 */
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/client/CommonContext.h"
#include "common/client/HttpResponseModel.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/MessageSendPollResponse.h"

namespace Tavri::Tunnel::Shared::Models {
namespace {

using Envelope = Vorkel::Common::Http::HttpResponseModel<MessageSendPollResponse>;
using Vorkel::Common::Bytes;

// ordered_json keeps members in the order they were added, whereas the plain json type sorts them
// by name and would hide a wrong order.
std::string Write(const auto& record) { return nlohmann::ordered_json(record).dump(); }

// Malformed JSON and a failed conversion both leave here as exceptions, so the table need not tell
// them apart.
Envelope ReadEnvelope(const std::string& text) { return nlohmann::json::parse(text).get<Envelope>(); }

TEST(MessageSendPollRequestJsonTest, WritesAllMembersInDeclarationOrderWithBytesAsBase64) {
  MessageSendPollRequest request;
  request.SetTunnelHashId("hash-1");
  // Three bytes make four base64 characters without padding: 01 02 FF gives "AQL/". The final "/"
  // shows that the standard alphabet is used, not the URL-safe one.
  request.SetSenderPubKeyBytes(Bytes{0x01, 0x02, 0xFF});
  request.SetAppName("app");
  request.SetMessage("bWVzc2FnZQ==");
  request.SetMessageNumber(7);
  request.SetMessageProtocolVersion("1.2.0");
  request.SetDirection("client");
  request.SetPollingTimeout(120000);
  request.SetExpectedResponseNumber(3);
  request.SetExpectResponse(true);

  EXPECT_EQ(
      Write(request),
      R"({"TunnelHashId":"hash-1","SenderPubKeyBytes":"AQL/","AppName":"app","Message":"bWVzc2FnZQ==",)"
      R"("MessageNumber":7,"MessageProtocolVersion":"1.2.0","Direction":"client","PollingTimeout":120000,)"
      R"("ExpectedResponseNumber":3,"ExpectResponse":true})");
}

TEST(MessageSendPollRequestJsonTest, WritesEveryMemberOfANewRequestWithNoBytesAsTheEmptyString) {
  const MessageSendPollRequest request;
  EXPECT_FALSE(request.HasMessageToSend());
  // Unset bytes are written as "" while unset texts are null, so a reader of this output cannot
  // tell unset bytes from empty ones.
  EXPECT_EQ(Write(request),
            R"({"TunnelHashId":null,"SenderPubKeyBytes":"","AppName":null,"Message":null,"MessageNumber":0,)"
            R"("MessageProtocolVersion":null,"Direction":null,"PollingTimeout":0,"ExpectedResponseNumber":0,)"
            R"("ExpectResponse":false})");
}

TEST(MessageSendPollRequestJsonTest, AnEmptyMessageIsAMessage) {
  MessageSendPollRequest request;
  request.SetMessage("");
  // What counts is whether a message was set, not its length.
  EXPECT_TRUE(request.HasMessageToSend());
  EXPECT_NE(Write(request).find(R"("Message":"")"), std::string::npos);
}

TEST(MessageSendPollRequestJsonTest, ReadsBackWhatItWrites) {
  MessageSendPollRequest request;
  request.SetTunnelHashId("hash-1");
  request.SetSenderPubKeyBytes(Bytes{9, 8, 7});
  request.SetMessageNumber(-5);
  request.SetPollingTimeout(-1);
  request.SetExpectResponse(true);

  const auto read = nlohmann::json::parse(Write(request)).get<MessageSendPollRequest>();
  // Comparing the written texts covers every member at once, including the unset ones, which must
  // survive as null, and the negative numbers.
  EXPECT_EQ(Write(read), Write(request));
}

TEST(SendPollEnvelopeJsonTest, WritesDataFirstThenTheResultTexts) {
  MessageSendPollResponse data;
  data.SetMessage("m");
  data.SetMessageNumber(2);
  data.SetStatus("ok");
  // A success response sets the three result texts to "", while a default envelope leaves them
  // null. The "ok" inside Data is the response's own status, separate from the envelope's.
  const Envelope envelope =
      Vorkel::Common::Client::Api::CommonContext::SuccessResponse<MessageSendPollResponse>(data);

  EXPECT_EQ(
      Write(envelope),
      R"({"Data":{"Message":"m","SenderPubKeyBytes":"","MessageNumber":2,"MessageProtocolVersion":null,)"
      R"("Status":"ok","ServerProtocolVersion":null},"Status":"","Message":"","FriendlyMessage":""})");
  EXPECT_EQ(Write(Envelope()), R"({"Data":null,"Status":null,"Message":null,"FriendlyMessage":null})");
}

struct ReadCase {
  const char* name;
  std::string json;
  // Checks the envelope read; none means the read must fail.
  std::function<void(const Envelope&)> check;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class SendPollEnvelopeReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SendPollEnvelopeReadTest, FollowsTheReadingRules) {
  const ReadCase& c = GetParam();
  // An empty std::function tests as false, so a case with nullptr takes the branch that expects an
  // exception.
  if (c.check) {
    c.check(ReadEnvelope(c.json));
  } else {
    EXPECT_THROW(ReadEnvelope(c.json), std::exception);
  }
}

const ReadCase ReadCases[] = {
    {"LowerCaseNames",
     R"({"data":{"message":"m","sendERpubkeybytes":"AQI=","messagenumber":4,"messageprotocolversion":"1.0.0",)"
     R"("status":"timeout","serverprotocolversion":"2.1.0"},"status":"","message":"done","friendlymessage":"ok"})",
     [](const Envelope& e) {
       // Must be an ASSERT, since the lines below dereference the optional.
       ASSERT_TRUE(e.Data());
       EXPECT_EQ(e.Data()->Message(), "m");
       EXPECT_EQ(e.Data()->SenderPubKeyBytes(), (Bytes{1, 2}));
       EXPECT_EQ(e.Data()->MessageNumber(), 4);
       EXPECT_EQ(e.Data()->MessageProtocolVersion(), "1.0.0");
       EXPECT_TRUE(e.Data()->IsTimeout());
       EXPECT_EQ(e.Data()->ServerProtocolVersion(), "2.1.0");
       EXPECT_EQ(e.Status(), "");
       EXPECT_EQ(e.Message(), "done");
       EXPECT_EQ(e.FriendlyMessage(), "ok");
     }},
    {"UnknownMembersSkipped", R"({"Extra":[1,{"x":2}],"Data":{"MessageNumber":1,"Later":{"deep":[null]}}})",
     [](const Envelope& e) {
       ASSERT_TRUE(e.Data());
       EXPECT_EQ(e.Data()->MessageNumber(), 1);
     }},
    {"MissingMembersKeepDefaults", R"({"Data":{}})",
     [](const Envelope& e) {
       // An empty object still gives a data object holding defaults, unlike null or an absent
       // member, which give none.
       ASSERT_TRUE(e.Data());
       EXPECT_EQ(e.Data()->Message(), std::nullopt);
       EXPECT_EQ(e.Data()->SenderPubKeyBytes(), std::nullopt);
       EXPECT_EQ(e.Data()->MessageNumber(), 0);
       EXPECT_EQ(e.Data()->ServerProtocolVersion(), std::nullopt);
       EXPECT_EQ(e.Status(), std::nullopt);
       // An envelope without any status counts as a success.
       EXPECT_TRUE(e.IsSuccess());
     }},
    {"NoData", R"({"Status":""})", [](const Envelope& e) { EXPECT_EQ(e.Data(), std::nullopt); }},
    {"NullData", R"({"Data":null})", [](const Envelope& e) { EXPECT_EQ(e.Data(), std::nullopt); }},
    {"EmptyBytes", R"({"Data":{"SenderPubKeyBytes":""}})",
     [](const Envelope& e) { EXPECT_EQ(e.Data()->SenderPubKeyBytes(), Bytes{}); }},
    {"NullBytes", R"({"Data":{"SenderPubKeyBytes":null}})",
     [](const Envelope& e) { EXPECT_EQ(e.Data()->SenderPubKeyBytes(), std::nullopt); }},
    {"Int32Limits", R"({"Data":{"MessageNumber":-2147483648}})",
     [](const Envelope& e) { EXPECT_EQ(e.Data()->MessageNumber(), INT32_MIN); }},
    {"QuotedNumber", R"({"Data":{"MessageNumber":"5"}})", nullptr},
    {"FractionalNumber", R"({"Data":{"MessageNumber":5.0}})", nullptr},
    {"NullNumber", R"({"Data":{"MessageNumber":null}})", nullptr},
    {"NumberAbove32Bits", R"({"Data":{"MessageNumber":2147483648}})", nullptr},
    {"NumberBelow32Bits", R"({"Data":{"MessageNumber":-2147483649}})", nullptr},
    {"BooleanNumber", R"({"Data":{"MessageNumber":true}})", nullptr},
    {"InvalidBase64", R"({"Data":{"SenderPubKeyBytes":"AQI"}})", nullptr},
    {"UrlSafeBase64", R"({"Data":{"SenderPubKeyBytes":"-_8="}})", nullptr},
    {"BytesAsArray", R"({"Data":{"SenderPubKeyBytes":[1,2]}})", nullptr},
    {"TextAsNumber", R"({"Data":{"Message":5}})", nullptr},
    {"StatusAsObject", R"({"Status":{}})", nullptr},
    {"DataAsText", R"({"Data":"x"})", nullptr},
    {"EnvelopeAsArray", R"([])", nullptr},
    {"EnvelopeNull", R"(null)", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, SendPollEnvelopeReadTest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageSendPollRequestJsonTest, ReadsTheFlagOnlyFromABoolean) {
  // The lower-case name is accepted here too; only the value's type is strict, so neither "true"
  // nor 1 passes for a boolean.
  EXPECT_TRUE(
      nlohmann::json::parse(R"({"expectresponse":true})").get<MessageSendPollRequest>().ExpectResponse());
  EXPECT_THROW(nlohmann::json::parse(R"({"ExpectResponse":"true"})").get<MessageSendPollRequest>(),
               std::exception);
  EXPECT_THROW(nlohmann::json::parse(R"({"ExpectResponse":1})").get<MessageSendPollRequest>(),
               std::exception);
}

TEST(MessageSendPollResponseTest, IsTimeoutOnlyForTheExactStatus) {
  MessageSendPollResponse response;
  // With no status set at all, the response is not a time-out.
  EXPECT_FALSE(response.IsTimeout());
  response.SetStatus(std::string(MessageSendPollResponse::TimeoutStatus));
  EXPECT_TRUE(response.IsTimeout());
  // Values are compared with regard to case, unlike member names.
  response.SetStatus("TIMEOUT");
  EXPECT_FALSE(response.IsTimeout());
  response.SetStatus("");
  EXPECT_FALSE(response.IsTimeout());
}

}  // namespace
}  // namespace Tavri::Tunnel::Shared::Models
