/*
 * Tests the ways a pairing can end, against a scripted phone. Each RunKeyOp is given the phone's
 * steps in order, usually a pairing request followed by the answer to the key operation; when the
 * pairing fails, the second step is not reached. A result is checked from several sides: its
 * message, the dialog calls, the messages the phone heard, the key store and the receiver key left
 * in the session.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/KeyGeneration.h"
#include "proto/PairingRequest.h"
#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"
#include "session/UserInputCompletion.h"
#include "session/testdoubles/LoopbackSessionTest.h"

namespace Tavri::Client::Context {
namespace {

using TestDoubles::PhoneHeard;
using TestDoubles::PhoneReply;
using TestDoubles::ScriptedPhone;
using TestDoubles::ScriptedUserInteraction;
using Tunnel::Client::TunnelMessageType;
using Vorkel::Common::Client::Api::WaitForTask;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;

using Strings = std::vector<std::string>;

const std::string PairingStartKind(SessionProtocol::FirstPairingStartKind);
const std::string PayloadKind(TunnelMessageType::Payload);

// Lets a case choose the key and the code separately; the id is fixed, since no check in the
// pairing flow reads it.
PhoneReply PairingRequestWithKey(const Vorkel::Common::Proto::CryptoKey& key, const std::string& code) {
  return ScriptedPhone::Answer(
      TunnelMessageType::PairingRequestByMa,
      Tavri::Proto::Records::PairingRequest::Create(key, "id", code).SerializeAsString());
}

class ClientContextPairingTest : public TestDoubles::LoopbackSessionTest {};

// The cases run one after another on one session. That works because a failed pairing adds no
// payload, so pairing stays allowed until the last case succeeds.
TEST_F(ClientContextPairingTest, EachEndOfAPairingLeavesItsState) {
  struct Case {
    const char* name;
    // A function, so that the phone's step is made when its case runs and not when the table is
    // built.
    std::function<ClientContextPairingTest::Step()> answer;
    std::optional<ScriptedUserInteraction::InputAnswer> userInput;
    // Expected:
    std::string message;
    // Where "input" is missing, the pairing must fail before the user is asked for the code.
    Strings uiCalls;
  };
  const auto pairs = [] { return Pairs(); };
  const auto reply = [](PhoneReply r) { return [r] { return Reply(r); }; };
  // Of the right kind and with the right code, but without the inner layer; it must be turned down
  // as if it were no pairing request.
  PhoneReply sessionKeyOnly = phone_.PairingRequest(phone_.pairingCode);
  sessionKeyOnly.sessionKeyOnly = true;
  PhoneReply unreadable = ScriptedPhone::Answer(TunnelMessageType::PairingRequestByMa, "\xff\xff\xff");
  PhoneReply wrongSessionKey = phone_.PairingRequest(phone_.pairingCode);
  wrongSessionKey.wrongSessionKey = true;
  // A real key of the wrong sort, so this case gets past the test for a missing key and fails in
  // the check of the key itself.
  const auto privateKey = CryptoUtils::GetRandomAsymCryptoKeyPair(true).private_key();

  // The phone's code is "kmqzxt", so "kmqzxu" is wrong in its last letter alone. Typed as " \t
  // KMQZXU  ", it is compared in lower case, but the message quotes it trimmed with its capitals
  // kept: "KMQZXU".
  const std::vector<Case> cases = {
      {"code differs",
       pairs,
       ScriptedUserInteraction::Types("kmqzxu"),
       SessionTexts::PairingCodeMismatch("kmqzxu"),
       {"uri", "show", "input", "hide"}},
      {"code differs, typed with blanks and capitals",
       pairs,
       ScriptedUserInteraction::Types(" \t KMQZXU  "),
       SessionTexts::PairingCodeMismatch("KMQZXU"),
       {"uri", "show", "input", "hide"}},
      {"nothing typed",
       pairs,
       ScriptedUserInteraction::Types(""),
       SessionTexts::PairingCodeMismatch(""),
       {"uri", "show", "input", "hide"}},
      {"window closed at the prompt",
       pairs,
       ScriptedUserInteraction::ClosesWindow(),
       std::string(Vorkel::Common::Client::UI::UserInputCompletion::CancelledText),
       {"uri", "show", "input", "hide"}},
      {"answer is no pairing request",
       reply(ScriptedPhone::Payload({})),
       {},
       std::string(SessionTexts::NotAPairingRequest),
       {"uri", "show", "hide"}},
      {"pairing request under the session key alone",
       reply(sessionKeyOnly),
       {},
       std::string(SessionTexts::NotAPairingRequest),
       {"uri", "show", "hide"}},
      {"pairing request that does not parse",
       reply(unreadable),
       {},
       std::string(SessionTexts::UnreadablePairingRequest),
       {"uri", "show", "hide"}},
      {"private key offered",
       reply(PairingRequestWithKey(privateKey, "kmqzxt")),
       {},
       std::string(SessionTexts::BadPhoneKeyLead) + "it is not a public key.",
       {"uri", "show", "hide"}},
      {"no key offered",
       reply(ScriptedPhone::Answer(TunnelMessageType::PairingRequestByMa, "")),
       {},
       std::string(SessionTexts::BadPhoneKeyLead) + "it carries none.",
       {"uri", "show", "hide"}},
      {"blank code on the phone",
       reply(phone_.PairingRequest(" ")),
       {},
       std::string(SessionTexts::NoPhonePairingCode),
       {"uri", "show", "hide"}},
      // Last, since after its payload the session pairs no more.
      {"code typed with blanks and capitals",
       pairs,
       ScriptedUserInteraction::Types("  KMQZXT "),
       "",
       {"uri", "show", "input", "hide"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.calls.clear();
    // An answer left over from an earlier case would otherwise be given to the next prompt.
    ui_.answers.clear();
    if (c.userInput) {
      ui_.answers.push_back(*c.userInput);
    }
    // The store is shared by the cases, so saves are counted as a difference: one for a pairing
    // that succeeds, none for one that fails.
    const int savesBefore = store_->saveCalls;

    const auto result = RunKeyOp({c.answer(), Answers()});

    // An empty expected message marks the case that should succeed.
    const bool paired = c.message.empty();
    EXPECT_EQ(result.IsSuccess(), paired) << result.Message().value_or("");
    EXPECT_EQ(result.Message().value_or(""), c.message);
    EXPECT_EQ(result.Message().value_or("").find(phone_.pairingCode), std::string::npos)
        << "the phone's code confirms the pairing and is never shown";
    EXPECT_EQ(ui_.calls, c.uiCalls);
    ASSERT_FALSE(phone_.heard.empty());
    EXPECT_EQ(phone_.heard.front().kind, PairingStartKind);
    EXPECT_FALSE(phone_.heard.front().bothLayers) << "nothing to encrypt to before pairing";
    // A successful run sends two messages, the pairing start and then the request; a failed one
    // stops after the first.
    EXPECT_EQ(phone_.heard.size(), paired ? 2u : 1u) << "the request goes out only after a pairing";
    EXPECT_EQ(store_->saveCalls, savesBefore + (paired ? 1 : 0));
    // Pairing clears the receiver key before it starts, so a failed case must leave none, not an
    // older one.
    EXPECT_EQ(ReceiverKeyId(), paired ? std::optional(phone_.Key(0).KeyId()) : std::nullopt);
    // Emptied so that front() in the next round is that case's own start message.
    phone_.heard.clear();
  }
}

TEST_F(ClientContextPairingTest, ASuccessfulPairingStoresThePhonesKeyAsTheMostRecent) {
  ui_.answers.push_back(TypesPhoneCode());

  const auto result = RunKeyOp({Pairs(), Answers()});

  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_TRUE(store_->Holds(phone_.Key(0).KeyId()));
  EXPECT_EQ(store_->mostRecentKeyId, phone_.Key(0).KeyId());
  EXPECT_EQ(ui_.prompts, Strings{std::string(SessionTexts::PairingPrompt)});
  // The last message the phone heard is the request itself, sent after the pairing and now
  // encrypted to the new key as well.
  EXPECT_EQ(phone_.heard.back().kind, PayloadKind);
  EXPECT_TRUE(phone_.heard.back().bothLayers) << "the request goes to the paired key";
}

TEST_F(ClientContextPairingTest, TheStoredKeyIdIsComputedNotTaken) {
  ui_.answers.push_back(TypesPhoneCode());

  // The phone sends its real key under a made-up id. The store must use the id worked out from the
  // key, and nothing may be filed under "claimed-id".
  const auto result = RunKeyOp(
      {Reply(ScriptedPhone::PairingRequestFor(phone_.Key(0), phone_.pairingCode, "claimed-id")), Answers()});

  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  EXPECT_EQ(store_->mostRecentKeyId, phone_.Key(0).KeyId());
  EXPECT_FALSE(store_->Holds("claimed-id"));
}

TEST_F(ClientContextPairingTest, ARelayTimeOutWhileWaitingForThePhoneEndsThePairing) {
  // Set before the run, so that the silent step below ends in a relay time-out.
  TimeOutWhenPhoneIsSilent();

  const auto result = RunKeyOp({Silent()});

  EXPECT_TRUE(result.IsError());
  EXPECT_NE(result.Message().value_or("").find("ran out"), std::string::npos) << *result.Message();
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide"}));
  // The start message did reach the phone; what timed out was the wait for its reply.
  EXPECT_EQ(phone_.heard.size(), 1u);
}

TEST_F(ClientContextPairingTest, AnAnswerThatDoesNotDecryptEndsThePairing) {
  // The content is a valid pairing request with the right code, so the wrong session key is the
  // one thing that can end the pairing.
  PhoneReply garbled = phone_.PairingRequest(phone_.pairingCode);
  garbled.wrongSessionKey = true;

  const auto result = RunKeyOp({Reply(garbled)});

  EXPECT_TRUE(result.IsError());
  EXPECT_TRUE(result.Message().value_or("").starts_with(SessionTexts::PairingDecryptionFailedLead));
  // Longer than the lead text, which shows that the cause of the failure was appended to it.
  EXPECT_GT(result.Message()->size(), SessionTexts::PairingDecryptionFailedLead.size());
  EXPECT_EQ(ReceiverKeyId(), std::nullopt);
}

TEST_F(ClientContextPairingTest, AGivenPairingRequestSendsNothingAndAsksAtOnce) {
  // This test calls PairingFlowAsync directly instead of going through KeyOpAsync, so it sets up
  // the client application itself.
  context_->TunnelClient()->InitClientApplication();
  const auto request =
      Tavri::Proto::Records::PairingRequest::Create(phone_.Key(0).PublicKey(), "x", "abcdef");
  ui_.answers.push_back(ScriptedUserInteraction::Types("abcdef"));

  // With a request given, the flow skips the exchange, so the empty start message is never sent
  // and the user is asked straight away.
  const auto result = WaitForTask(context_->PairingFlowAsync(request, {}));

  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  // A pairing succeeds without data, so success alone tells the caller that it worked.
  EXPECT_FALSE(result.Data());
  EXPECT_EQ(context_->TunnelClient()->MessageNumber(), 0);
  EXPECT_TRUE(relay_.Requests().empty());
  EXPECT_EQ(ui_.calls, Strings{"input"});
  EXPECT_EQ(ReceiverKeyId(), phone_.Key(0).KeyId());
}

TEST_F(ClientContextPairingTest, NoPairingOnceThePhoneHasAnswered) {
  PairedBefore();
  // This run brings the payload count to 1, the number quoted in the refusal below.
  ASSERT_TRUE(RunKeyOp({Answers()}).IsSuccess());
  // Setting up the domain again does not reset the payload count, so the session still refuses to
  // pair although it now has no receiver key.
  ASSERT_TRUE(context_->InitDomain(relay_.BaseUrl()).IsSuccess());
  ui_.calls.clear();
  const std::size_t exchangesBefore = DesktopExchanges();

  const auto result = RunKeyOp({Pairs(), Answers()});

  EXPECT_EQ(result.Message(), SessionTexts::PairingRefused(1));
  // Checks that the count really appears in the text, which comparing with PairingRefused(1) alone
  // would not show.
  EXPECT_NE(result.Message()->find(" 1 "), std::string::npos);
  EXPECT_EQ(ui_.calls, (Strings{"uri", "show", "hide"}));
  EXPECT_EQ(DesktopExchanges(), exchangesBefore) << "nothing goes to the phone";
  // Loading the most recent stored key is refused as well once a payload has arrived.
  EXPECT_THROW(context_->InitClientApplicationWithMostRecentReceiverKey(),
               Vorkel::Common::InvalidOperationError);
}

}  // namespace
}  // namespace Tavri::Client::Context
