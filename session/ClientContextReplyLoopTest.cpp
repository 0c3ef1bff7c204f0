#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"
#include "session/UserInputCompletion.h"
#include "session/testdoubles/LoopbackSessionTest.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::PhoneReply;
using TestDoubles::ScriptedPhone;
using TestDoubles::ScriptedUserInteraction;
using Tunnel::Client::TunnelMessageType;

using Strings = std::vector<std::string>;

const std::string Payload(TunnelMessageType::Payload);
const std::string FirstStart(SessionProtocol::FirstPairingStartKind);
const std::string SecondStart(SessionProtocol::SecondPairingStartKind);

Tavri::Proto::KeyOpResponse ResponseWithIndexes(std::initializer_list<int> indexes) {
  Tavri::Proto::KeyOpResponse response;
  for (int index : indexes) {
    response.add_items()->set_index(index);
  }
  return response;
}

class ClientContextReplyLoopTest : public TestDoubles::LoopbackSessionTest {
 protected:
  // What the phone heard, kind by kind, marked "+" when it came under both layers.
  Strings Heard() const {
    Strings kinds;
    for (const auto& heard : phone_.heard) {
      kinds.push_back(heard.kind + (heard.bothLayers ? "+" : ""));
    }
    return kinds;
  }
};

TEST_F(ClientContextReplyLoopTest, EachReplyOfThePhoneLeadsToItsEnd) {
  struct Case {
    const char* name;
    bool pairedBefore;
    bool desktopKnowsSecondKey;
    std::vector<Step> steps;
    std::vector<ScriptedUserInteraction::InputAnswer> userInput;
    // Expected:
    std::string message;
    Strings heard;
    Strings uiCalls;
    std::optional<std::size_t> receiverKey;
  };
  PhoneReply payloadUnderSessionKey = ScriptedPhone::Payload({});
  payloadUnderSessionKey.sessionKeyOnly = true;
  PhoneReply switchUnderSessionKey = ScriptedPhone::SwitchTo("any");
  switchUnderSessionKey.sessionKeyOnly = true;
  PhoneReply payloadRenumbered = ScriptedPhone::Payload({});
  payloadRenumbered.number = 1;
  const auto rejected = ScriptedPhone::Answer(TunnelMessageType::SwitchRejected, "");
  const Strings quiet = {"uri", "show", "hide"};
  const Strings asked = {"uri", "show", "input", "hide"};
  const Strings askedTwice = {"uri", "show", "input", "input", "hide"};

  std::vector<Case> cases;
  cases.push_back({"payload", true, false, {Answers()}, {}, "", {Payload + "+"}, quiet, 0});
  cases.push_back({"switch to a key the desktop holds",
                   true,
                   true,
                   {SwitchesTo(1), Answers()},
                   {},
                   "",
                   {Payload + "+", Payload + "+"},
                   quiet,
                   1});
  cases.push_back({"switch to a key the desktop lacks, then pairing again",
                   true,
                   false,
                   {SwitchesTo(1), Pairs(), Answers()},
                   {TypesPhoneCode()},
                   "",
                   {Payload + "+", SecondStart, Payload + "+"},
                   asked,
                   1});
  cases.push_back({"pairing first and again after a switch",
                   false,
                   false,
                   {Pairs(), SwitchesTo(1), Pairs(), Answers()},
                   {TypesPhoneCode(), TypesPhoneCode()},
                   "",
                   {FirstStart, Payload + "+", SecondStart, Payload + "+"},
                   askedTwice,
                   1});
  cases.push_back({"pairing again fails",
                   true,
                   false,
                   {SwitchesTo(1), Pairs()},
                   {ScriptedUserInteraction::Types("wrong")},
                   SessionTexts::PairingCodeMismatch("wrong"),
                   {Payload + "+", SecondStart},
                   asked,
                   std::nullopt});
  cases.push_back({"second switch after a switch",
                   true,
                   true,
                   {SwitchesTo(1), SwitchesTo(0)},
                   {},
                   std::string(SessionTexts::SecondSwitchRequest),
                   {Payload + "+", Payload + "+"},
                   quiet,
                   1});
  cases.push_back({"second switch after pairing again",
                   true,
                   false,
                   {SwitchesTo(1), Pairs(), SwitchesTo(0)},
                   {TypesPhoneCode()},
                   std::string(SessionTexts::SecondSwitchRequest),
                   {Payload + "+", SecondStart, Payload + "+"},
                   asked,
                   1});
  cases.push_back({"switch under the session key alone",
                   true,
                   true,
                   {Reply(switchUnderSessionKey)},
                   {},
                   std::string(SessionTexts::SwitchRequestNotForUs),
                   {Payload + "+"},
                   quiet,
                   0});
  cases.push_back({"payload under the session key alone",
                   true,
                   false,
                   {Reply(payloadUnderSessionKey)},
                   {},
                   std::string(SessionTexts::UnexpectedReply),
                   {Payload + "+"},
                   quiet,
                   0});
  cases.push_back({"refusal",
                   true,
                   false,
                   {Reply(rejected)},
                   {},
                   std::string(SessionTexts::UnexpectedReply),
                   {Payload + "+"},
                   quiet,
                   0});
  cases.push_back({"reply numbered below the expected one",
                   true,
                   true,
                   {SwitchesTo(1), Reply(payloadRenumbered)},
                   {},
                   "message number 1",
                   {Payload + "+", Payload + "+"},
                   quiet,
                   1});
  cases.push_back({"window closed while the code is asked for",
                   false,
                   false,
                   {Pairs(), Answers()},
                   {ScriptedUserInteraction::ClosesWindow()},
                   std::string(Vorkel::Common::Client::UI::UserInputCompletion::CancelledText),
                   {FirstStart},
                   asked,
                   std::nullopt});

  const Tunnel::Client::AsymKeyItem second = phone_.AddKey();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto fresh = std::make_shared<TestDoubles::RecordingKeyStore>();
    store_ = fresh;
    context_ = std::make_unique<ClientContext>("desk", &ui_, fresh, nullptr);
    ASSERT_TRUE(context_->InitDomain(relay_.BaseUrl()).IsSuccess());
    phone_.UseKey(0);
    phone_.heard.clear();
    if (c.pairedBefore) {
      PairedBefore();
    }
    if (c.desktopKnowsSecondKey) {
      store_->Put(second.KeyId(), second);
    }
    ui_.calls.clear();
    ui_.answers.assign(c.userInput.begin(), c.userInput.end());

    const auto result = RunKeyOp(std::move(c.steps));

    const bool success = c.message.empty();
    EXPECT_EQ(result.IsSuccess(), success) << result.Message().value_or("");
    EXPECT_NE(result.Message().value_or("").find(c.message), std::string::npos) << *result.Message();
    EXPECT_FALSE(result.FriendlyMessage());
    EXPECT_EQ(Heard(), c.heard);
    EXPECT_EQ(ui_.calls, c.uiCalls);
    EXPECT_EQ(context_->PayloadCount(), success ? 1 : 0);
    const std::optional<std::string> expectedReceiver =
        c.receiverKey ? std::optional(phone_.Key(*c.receiverKey).KeyId()) : std::nullopt;
    EXPECT_EQ(ReceiverKeyId(), expectedReceiver);
    if (c.receiverKey == 1u) {
      EXPECT_EQ(store_->mostRecentKeyId, second.KeyId())
          << "a switched or paired key becomes the most recent";
    }
  }
}

TEST_F(ClientContextReplyLoopTest, ThePayloadComesBackAsThePhoneSentIt) {
  PairedBefore();
  Tavri::Proto::KeyOpRequest request;
  request.set_app_name("desk");

  const auto result = RunKeyOp({Answers(ResponseWithIndexes({5, 2, 2}))}, request);

  ASSERT_TRUE(result.IsSuccess());
  EXPECT_FALSE(result.Status()) << "a success built from its data alone";
  ASSERT_TRUE(result.Data());
  ASSERT_EQ(result.Data()->items_size(), 3);
  EXPECT_EQ(result.Data()->items(0).index(), 5);
  EXPECT_EQ(result.Data()->items(1).index(), 2);
}

TEST_F(ClientContextReplyLoopTest, ARelayTimeOutEndsTheRequestWithoutSendingItAgain) {
  PairedBefore();
  TimeOutWhenPhoneIsSilent();

  const auto result = RunKeyOp({Silent()});

  EXPECT_TRUE(result.IsError());
  EXPECT_NE(result.Message().value_or("").find("ran out"), std::string::npos);
  EXPECT_EQ(DesktopExchanges(), 1u);
  EXPECT_EQ(context_->PayloadCount(), 0);
}

TEST_F(ClientContextReplyLoopTest, AReplyThatDoesNotDecryptEndsWithItsReason) {
  PairedBefore();
  PhoneReply garbled = ScriptedPhone::Payload({});
  garbled.wrongSessionKey = true;

  const auto result = RunKeyOp({Reply(garbled)});

  EXPECT_TRUE(result.IsError());
  EXPECT_FALSE(result.Message().value_or("").empty());
  EXPECT_NE(result.Message(), SessionTexts::UnexpectedReply);
}

TEST_F(ClientContextReplyLoopTest, NoKeySwitchOnceThePhoneHasAnswered) {
  PairedBefore();
  const auto& second = phone_.AddKey();
  store_->Put(second.KeyId(), second);
  ASSERT_TRUE(RunKeyOp({Answers()}).IsSuccess());
  const int storeReads = store_->mostRecentReads;

  const auto result = RunKeyOp({SwitchesTo(1)});

  EXPECT_EQ(result.Message(), SessionTexts::SwitchRefused(1));
  EXPECT_EQ(ReceiverKeyId(), phone_.Key(0).KeyId());
  EXPECT_EQ(store_->mostRecentKeyId, phone_.Key(0).KeyId());
  EXPECT_EQ(store_->mostRecentReads, storeReads) << "after a payload the store is not read";
  EXPECT_EQ(phone_.heard.back().kind + (phone_.heard.back().bothLayers ? "+" : ""), Payload + "+")
      << "the second command still goes to the first command's key";
}

}  // namespace
}  // namespace Tavri::Client::Context
