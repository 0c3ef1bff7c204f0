/*
 * Runs the desktop's tunnel client against a phone double over a loopback relay double, so whole
 * exchanges are tested without a real phone or service. A request passes from desktop_ through
 * relay_ to phone_, and the answer comes back as a result holding a MsgHelper. Most tests call
 * Pair() first, because a key operation needs the phone's public key on the desktop, and then
 * inject one fault or change before SendRequest(). An error result means that the exchange itself
 * failed, while a successful result can still hold a MsgHelper that reports an error. Message
 * numbers and the fixed protocol version carry over from the pairing to later exchanges in the
 * same test.
 */
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "common/client/WaitForTask.h"
#include "common/crypto/KeyGeneration.h"
#include "testing/PhoneDouble.h"
#include "testing/RelayDouble.h"
#include "tunnel/FileAsymKeyItemProvider.h"
#include "tunnel/TunnelClient.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Tunnel::Client {
namespace {

using namespace std::chrono_literals;
using Testing::PhoneDouble;
using Testing::PhoneFaults;
using Testing::RelayDouble;
using Vorkel::Common::Client::Api::WaitForTask;
namespace Proto = Vorkel::Common::Proto;

// Long enough for an exchange that is expected to be answered. Cases in which the phone stays
// silent pass a shorter time, such as 400 or 500, because they have to sit through the whole wait.
constexpr std::int32_t ReplyTimeoutMs = 3000;

Tavri::Proto::KeyOpRequest UnwrapRequest() {
  Tavri::Proto::KeyOpRequest request;
  request.set_app_name("desk");
  auto* item = request.add_items();
  // The index differs from the item's position, 0, so an answer that numbered its items by
  // position would fail the later checks for 7.
  item->set_index(7);
  item->set_key_op(Tavri::Proto::KEY_OP_UNWRAP_KEY);
  item->set_identity_data_bytes("identity");
  return request;
}

// The phone unwraps by handing back a key named after the item's identity data.
Tavri::Proto::KeyOpResponse UnwrapAnswer(const Tavri::Proto::KeyOpRequest& request) {
  Tavri::Proto::KeyOpResponse response;
  for (const auto& item : request.items()) {
    auto* answer = response.add_items();
    answer->set_index(item.index());
    answer->set_key_op(item.key_op());
    // For the request above this gives "key for identity", which the end-to-end test looks for to
    // prove that the item's data made the round trip.
    answer->mutable_new_unwrapped_key()->set_key_bytes("key for " + item.identity_data_bytes());
  }
  return response;
}

// The desktop and the phone double on one loopback relay, the phone having read the desktop's QR command.
class TunnelLoopbackTest : public ::testing::Test {
 protected:
  // The client is initialised before its QR text is asked for, and the phone reads that text
  // before it starts. Dereferencing error in the assertion is fine: the streamed part is evaluated
  // only when the comparison fails, and then error holds a text.
  void SetUp() override {
    desktop_.InitClientApplication();
    const std::optional<std::string> error = phone_.ReadQrCommand(desktop_.GetQrString("unwrap"));
    ASSERT_EQ(error, std::nullopt) << *error;
    phone_.SetKeyOpHandler(UnwrapAnswer);
    phone_.Start();
  }

  TunnelClient::MsgResult Exchange(const Proto::TypedMessage& message,
                                   std::int32_t timeoutMs = ReplyTimeoutMs) {
    return WaitForTask(desktop_.EncryptSendPollDecryptTypedMessage(message, timeoutMs));
  }

  TunnelClient::MsgResult SendRequest(std::int32_t timeoutMs = ReplyTimeoutMs) {
    return WaitForTask(desktop_.EncryptSendPollDecrypt(UnwrapRequest(), timeoutMs));
  }

  // Pairing as the approval session does it: a pairing start under the session key alone, answered by the
  // phone's pairing request, whose key becomes the phone's key.
  void Pair() {
    // Dropping the receiver key makes the pairing start go out under the session key alone. A key
    // left from an earlier pairing or set by a test would otherwise add the second layer.
    desktop_.SetReceiverAsym(std::nullopt);
    const auto answer = Exchange(
        Proto::Records::TypedMessage::Create(TunnelMessageType::PairingRequestByCa, Vorkel::Common::Bytes{}));
    // A failing ASSERT returns from this helper only, which is why it returns void; the calling
    // test carries on with its next statement.
    ASSERT_TRUE(answer.IsSuccess()) << answer.Message().value_or("");
    ASSERT_TRUE(answer.Data()->IsPairingRequestedByMa()) << answer.Data()->Error().value_or("");
    const auto request = answer.Data()->GetPairingRequest();
    ASSERT_TRUE(request);
    ASSERT_EQ(request->pairing_code(), phone_.PairingCode());
    // Set last, after the kind of answer and the pairing code have been checked. From here on,
    // requests are encrypted to this key as well as under the session key.
    desktop_.SetReceiverAsym(AsymKeyItem(request->pub_key()));
  }

  // The phone records a turn once its answer's post has come back, which can be after the desktop has the
  // answer.
  const std::vector<Testing::PhoneTurn>& PhoneTurns(std::size_t count) {
    // Processes Qt events while it waits, so the phone's pending work can finish. After 5000 ms it
    // gives up and returns the turns recorded so far, which may be fewer than count.
    QElapsedTimer clock;
    clock.start();
    while (phone_.Turns().size() < count && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return phone_.Turns();
  }

  // Declared first because desktop_ takes the relay's address in its initialiser. Members are
  // destroyed in reverse order, so the relay also outlives both ends that talk to it.
  RelayDouble relay_;
  TunnelClient desktop_{relay_.BaseUrl(), "desk", std::nullopt, nullptr, {5s, 1s, 10s}};
  PhoneDouble phone_;
};

TEST_F(TunnelLoopbackTest, PairsAndRunsAKeyOperationEndToEnd) {
  EXPECT_EQ(phone_.Command(), "unwrap");
  Pair();
  EXPECT_EQ(phone_.PairingCode().size(), 6u);
  // Lowering the case changes nothing, so the code holds no capital letters.
  EXPECT_EQ(QString::fromStdString(phone_.PairingCode()).toLower().toStdString(), phone_.PairingCode());
  // Pairing works both ways: the desktop now addresses the phone's current key, and the phone has
  // learnt the desktop's sender key from the pairing start.
  EXPECT_EQ(desktop_.ReceiverAsym()->KeyId(), phone_.CurrentKey().KeyId());
  ASSERT_TRUE(phone_.Client().ReceiverAsym());
  EXPECT_EQ(phone_.Client().ReceiverAsym()->KeyId(), desktop_.SenderAsym()->KeyId());

  const auto answer = SendRequest();
  ASSERT_TRUE(answer.IsSuccess()) << answer.Message().value_or("");
  const MsgHelper& helper = *answer.Data();
  ASSERT_TRUE(helper.IsPayload()) << helper.Error().value_or("");
  Tavri::Proto::KeyOpResponse response;
  ASSERT_TRUE(response.ParseFromString(helper.TypedMessage()->message_bytes()));
  ASSERT_EQ(response.items_size(), 1);
  EXPECT_EQ(response.items(0).index(), 7);
  EXPECT_EQ(response.items(0).new_unwrapped_key().key_bytes(), "key for identity");

  // The payload reached the phone under both layers.
  const auto& turns = PhoneTurns(2);
  ASSERT_GE(turns.size(), 2u);
  EXPECT_EQ(turns.back().receivedKind, TunnelMessageType::Payload);
  EXPECT_TRUE(turns.back().receivedBothLayers);
  EXPECT_EQ(turns.back().answerKind, TunnelMessageType::Payload);
  // One number for the pairing start and one for the key operation.
  EXPECT_EQ(desktop_.MessageNumber(), 2);
  EXPECT_EQ(desktop_.PeerMessageProtocolVersion(), "1.0.0");
  EXPECT_EQ(phone_.Client().PeerMessageProtocolVersion(), "1.0.0");
}

TEST_F(TunnelLoopbackTest, TheApprovalHandlerAnswersOrDeclinesEachRequestButNotThePairing) {
  // Both rounds run on the same fixture, so the second one also shows that pairing again within
  // one QR command works.
  for (const bool approve : {true, false}) {
    SCOPED_TRACE(approve ? "approved" : "declined");
    std::vector<std::int32_t> asked;
    // The handler holds approve and asked by reference, so it is valid only within this round; the
    // next round installs its own before it sends anything. Returning nullopt approves, and a text
    // declines with that text as the reason.
    phone_.SetApprovalHandler(
        [&](const Tavri::Proto::KeyOpRequest& request) -> QCoro::Task<std::optional<std::string>> {
          asked.push_back(request.items(0).index());
          co_return approve ? std::nullopt : std::optional<std::string>("declined by the user");
        });
    Pair();
    EXPECT_TRUE(asked.empty()) << "pairing is no key operation";

    const auto answer = SendRequest();

    // A refusal is not a failed exchange. It arrives as an ordinary payload whose item has an
    // error message in place of a key.
    ASSERT_TRUE(answer.IsSuccess()) << answer.Message().value_or("");
    ASSERT_TRUE(answer.Data()->IsPayload()) << answer.Data()->Error().value_or("");
    Tavri::Proto::KeyOpResponse response;
    ASSERT_TRUE(response.ParseFromString(answer.Data()->TypedMessage()->message_bytes()));
    ASSERT_EQ(response.items_size(), 1);
    EXPECT_EQ(response.items(0).index(), 7);
    EXPECT_EQ(response.items(0).error_message(), approve ? "" : "declined by the user");
    EXPECT_EQ(response.items(0).has_new_unwrapped_key(), approve) << "a declined item carries no key";
    EXPECT_EQ(asked, std::vector<std::int32_t>{7});
  }
}

// Compares key ids only and exchanges no messages. The second, default-made phone shows that the
// matching id comes from the option and not from a fixed built-in key.
TEST(PhoneDoubleKeyTest, APhoneMadeWithAKeptKeyDecryptsWithIt) {
  const AsymKeyItem kept(Vorkel::Common::Crypto::CryptoUtils::GetRandomAsymCryptoKeyPair(true));
  Testing::PhoneDouble::Options options;
  options.key = kept;
  const PhoneDouble phone(options);
  EXPECT_EQ(phone.CurrentKey().KeyId(), kept.KeyId());
  EXPECT_NE(PhoneDouble().CurrentKey().KeyId(), kept.KeyId()) << "without one, each phone makes its own";
}

TEST_F(TunnelLoopbackTest, ThePairingStartTravelsUnderTheSessionKeyAloneEvenWithAPhoneKeySet) {
  // Gives the client a key that the phone really holds, so the start could have been sent under
  // both layers. Pair() has to clear it first, and the phone's first turn shows whether it did.
  desktop_.SetReceiverAsym(AsymKeyItem(phone_.CurrentKey().PublicKey()));
  Pair();
  EXPECT_FALSE(PhoneTurns(1).front().receivedBothLayers);
  EXPECT_EQ(phone_.Turns().front().receivedKind, TunnelMessageType::PairingRequestByCa);
}

TEST_F(TunnelLoopbackTest, ThePhoneCanAskToSwitchToAnotherOfItsKeys) {
  Pair();
  const AsymKeyItem second = phone_.AddKey();
  // The next request is answered with the id of the wanted key and no payload. The test then sets
  // that key itself and sends the request again.
  phone_.RequestKeySwitch(second.KeyId());
  const auto switchAnswer = SendRequest();
  ASSERT_TRUE(switchAnswer.IsSuccess());
  ASSERT_TRUE(switchAnswer.Data()->IsSwitchRequested());
  EXPECT_EQ(switchAnswer.Data()->GetSwitchPubKeyRequest(), second.KeyId());

  desktop_.SetReceiverAsym(second);
  const auto answer = SendRequest();
  ASSERT_TRUE(answer.IsSuccess());
  EXPECT_TRUE(answer.Data()->IsPayload()) << answer.Data()->Error().value_or("");
}

TEST_F(TunnelLoopbackTest, AHostileSwitchRequestNamesNoKeyFileOfTheStore) {
  Pair();
  QTemporaryDir temp;
  FileAsymKeyItemProvider store(std::filesystem::path(temp.path().toStdString()) / "keys");
  store.SaveAsymKeyItem(*desktop_.ReceiverAsym());
  // The store holds a real key, and the id asked for is a relative path ending in that key's file
  // name. The client still reports the switch request, so it falls to the store's lookup to find
  // nothing under such an id.
  phone_.RequestKeySwitch("../../keys/phone-key-" + desktop_.ReceiverAsym()->KeyId());
  const auto answer = SendRequest();
  ASSERT_TRUE(answer.IsSuccess());
  ASSERT_TRUE(answer.Data()->IsSwitchRequested());
  EXPECT_FALSE(store.Get(answer.Data()->GetSwitchPubKeyRequest()));
}

TEST_F(TunnelLoopbackTest, APayloadToAKeyThePhoneDoesNotHoldGoesUnanswered) {
  Pair();
  // A fresh key pair that the phone has never seen. The phone cannot open the payload and posts
  // nothing, so the desktop learns of it only through the time-out, while the phone's own turn
  // records the reason.
  desktop_.SetReceiverAsym(AsymKeyItem(Vorkel::Common::Crypto::CryptoUtils::GetRandomEccKeyPair()));
  const auto answer = SendRequest(500);
  ASSERT_TRUE(answer.IsError());
  EXPECT_EQ(answer.Message(), "The relay's wait for the peer's message ran out before the peer answered.");
  EXPECT_NE(PhoneTurns(2).back().error.find("The message is encrypted to the key '"), std::string::npos);
  EXPECT_EQ(phone_.Turns().back().answerKind, "");
}

// One row of the phone fault table. resultError decides first which checks apply; messageError and
// answerKind matter only when it is absent.
struct PhoneFaultCase {
  const char* name;
  PhoneFaults faults;
  std::int32_t timeoutMs;
  // For an error result: its message must contain this. Otherwise the MsgHelper's error must, or empty for
  // none.
  std::optional<std::string> resultError;
  std::string messageError;
  std::string_view answerKind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would print the parameter as raw bytes.
void PrintTo(const PhoneFaultCase& c, std::ostream* out) { *out << c.name; }

class PhoneFaultTest : public TunnelLoopbackTest, public ::testing::WithParamInterface<PhoneFaultCase> {};

// After a good pairing, the phone misbehaves on the key operation.
TEST_P(PhoneFaultTest, TheDesktopReportsEachMisbehaviour) {
  const PhoneFaultCase& c = GetParam();
  Pair();
  // Set after Pair(), so the pairing runs undisturbed and only the key operation meets the fault.
  phone_.SetFaults(c.faults);
  QElapsedTimer clock;
  clock.start();
  const auto answer = SendRequest(c.timeoutMs);
  if (c.resultError) {
    ASSERT_TRUE(answer.IsError());
    EXPECT_NE(answer.Message().value_or("").find(*c.resultError), std::string::npos)
        << answer.Message().value_or("");
    return;
  }
  ASSERT_TRUE(answer.IsSuccess()) << answer.Message().value_or("");
  const MsgHelper& helper = *answer.Data();
  if (c.messageError.empty()) {
    EXPECT_FALSE(helper.IsError()) << helper.Error().value_or("");
    ASSERT_NE(helper.TypedMessage(), nullptr);
    EXPECT_EQ(helper.TypedMessage()->message_type(), c.answerKind);
  } else {
    // A messageError that is not empty only selects this branch. Its text is not compared, so the
    // "?" of the Garble row stands for whatever error the helper reports.
    EXPECT_TRUE(helper.IsError());
    EXPECT_EQ(helper.TypedMessage(), nullptr);
  }
  // Qt's coarse timers may fire a little early.
  EXPECT_GE(clock.elapsed(), c.faults.delay.count() * 9 / 10);
}

// Starts from the default faults and lets the row change just the fields it names, so new fields
// in PhoneFaults need no edits in the table.
PhoneFaults Faults(const std::function<void(PhoneFaults&)>& set) {
  PhoneFaults faults;
  set(faults);
  return faults;
}

const PhoneFaultCase PhoneFaultCases[] = {
    {"Refuse", Faults([](auto& f) { f.refuse = true; }), ReplyTimeoutMs, std::nullopt, "",
     TunnelMessageType::SwitchRejected},
    {"Drop", Faults([](auto& f) { f.drop = true; }), 400, "ran out before the peer answered", "", ""},
    {"Garble", Faults([](auto& f) { f.garble = true; }), ReplyTimeoutMs, std::nullopt, "?", ""},
    {"NumberAlreadyUsed", Faults([](auto& f) { f.answerNumber = 2; }), ReplyTimeoutMs,
     "The relay delivered the peer's message number 2, but the next message from the peer must be number 3",
     "", ""},
    {"NumberBeyondTheLast", Faults([](auto& f) { f.answerNumber = 2147483647; }), ReplyTimeoutMs,
     "beyond the highest number", "", ""},
    {"NewerMajorVersion", Faults([](auto& f) { f.answerVersion = "2.0.0"; }), ReplyTimeoutMs,
     "message protocol version 2.0.0 is newer", "", ""},
    {"VersionOtherThanPinned", Faults([](auto& f) { f.answerVersion = "1.1.0"; }), ReplyTimeoutMs,
     "is fixed at '1.0.0' for this QR command, but the reply carries '1.1.0'", "", ""},
    {"Delay", Faults([](auto& f) { f.delay = 300ms; }), ReplyTimeoutMs, std::nullopt, "",
     TunnelMessageType::Payload},
};

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PhoneFaultTest, ::testing::ValuesIn(PhoneFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TunnelLoopbackTest, TheRelayCanEndAWaitingPollWithTheTimeOutStatus) {
  phone_.Stop();
  // The phone's cancelled poll may still wait at the relay; it must not be taken for the desktop's.
  relay_.EndWaitingPolls();
  // Waits until the relay holds no poll at all, so that the next one counted is certain to be the
  // desktop's.
  while (relay_.WaitingPolls() != 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // The poll is started here but awaited only further down. The loop after it makes sure that the
  // poll has reached the relay; ending the polls earlier would miss it and leave it to run its
  // full time.
  auto waiting = desktop_.PollDecrypt(ReplyTimeoutMs);
  while (relay_.WaitingPolls() == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QElapsedTimer clock;
  clock.start();
  relay_.EndWaitingPolls();
  const auto result = WaitForTask(std::move(waiting));
  ASSERT_TRUE(result.IsError());
  EXPECT_EQ(result.Message(), "The relay's wait for the peer's message ran out before the peer answered.");
  // Well below the 3000 ms asked for, so the poll was ended by the relay and did not simply run
  // out.
  EXPECT_LT(clock.elapsed(), 2000);
}

struct RelayFaultCase {
  const char* name;
  std::function<void(Testing::RelayFaults&)> set;
  // For an error result: its message must contain this; none for a success whose message did not decrypt.
  std::optional<std::string> resultError;
};

void PrintTo(const RelayFaultCase& c, std::ostream* out) { *out << c.name; }

class RelayFaultTest : public TunnelLoopbackTest, public ::testing::WithParamInterface<RelayFaultCase> {};

// After a good pairing, the relay misbehaves towards the desktop, while the phone answers as it should.
TEST_P(RelayFaultTest, TheDesktopCatchesEachFaultOfTheRelay) {
  Pair();
  Testing::RelayFaults faults;
  // Limits the faults to replies for the desktop. The phone still receives the request intact and
  // answers it, so whatever fails is the desktop's reading of the reply.
  faults.onlyRepliesTo = std::string(TunnelClient::DirectionClient);
  GetParam().set(faults);
  relay_.SetFaults(faults);
  const auto answer = SendRequest();
  if (GetParam().resultError) {
    ASSERT_TRUE(answer.IsError());
    EXPECT_NE(answer.Message().value_or("").find(*GetParam().resultError), std::string::npos)
        << answer.Message().value_or("");
    return;
  }
  ASSERT_TRUE(answer.IsSuccess()) << answer.Message().value_or("");
  EXPECT_TRUE(answer.Data()->IsError());
  // Not even the outer layer could be opened, so there is no outer message to show.
  EXPECT_FALSE(answer.Data()->OuterMessage());
}

// Number 1 is below the expected 3 and is rejected outright. Number 9 passes that check, but the
// number is part of the message's associated data, so decryption fails and the error appears in
// the helper. A changed version is caught earlier, by comparison with the fixed 1.0.0, and so
// gives an error result.
const RelayFaultCase RelayFaultCases[] = {
    {"TimeoutStatus", [](auto& f) { f.timeoutStatus = true; }, "ran out before the peer answered"},
    {"NewerRelay", [](auto& f) { f.serverProtocolVersion = "3.0.0"; },
     "relay protocol version 3.0.0 is newer"},
    {"NumberRepeated", [](auto& f) { f.deliveredMessageNumber = 1; },
     "The relay delivered the peer's message number 1, but the next message from the peer must be number 3"},
    {"NumberChanged", [](auto& f) { f.deliveredMessageNumber = 9; }, std::nullopt},
    {"VersionChanged", [](auto& f) { f.deliveredMessageProtocolVersion = "1.0.1"; },
     "but the reply carries '1.0.1'"},
    {"MessageReplaced", [](auto& f) { f.deliveredMessage = "bm90IGEgcmVjb3Jk"; }, std::nullopt},
    {"MessageGarbage", [](auto& f) { f.deliveredMessage = "%%%"; }, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, RelayFaultTest, ::testing::ValuesIn(RelayFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhoneDoubleTest, RefusesQrTextsItCannotUse) {
  PhoneDouble phone;
  // Only supplies a genuine QR text; nothing is sent to this address.
  TunnelClient desktop("https://relay.example", "desk", std::nullopt, nullptr);
  desktop.InitClientApplication();
  const std::string good = desktop.GetQrString("unwrap");
  // The unchanged text must be accepted first, or the refusals of its altered copies below would
  // prove nothing.
  EXPECT_EQ(phone.ReadQrCommand(good), std::nullopt);
  EXPECT_TRUE(phone.ReadQrCommand("ver=2&ver=3"));
  EXPECT_TRUE(phone.ReadQrCommand("garbage"));
  std::string wrongVersion = good;
  // The count 14 is the length of "protocol=1.0.0", so exactly the pair is swapped. If the QR text
  // lacked it, find would return npos and replace would throw.
  wrongVersion.replace(wrongVersion.find("protocol=1.0.0"), 14, "protocol=9.0.0");
  EXPECT_TRUE(phone.ReadQrCommand(wrongVersion));
  std::string badKey = good;
  // Skips the 11 characters of "sessionkey=" and overwrites the first 4 of its value with text
  // that percent-decodes to "%%", leaving the other pairs intact.
  badKey.replace(badKey.find("sessionkey=") + 11, 4, "%25%25");
  EXPECT_TRUE(phone.ReadQrCommand(badKey));
  // Well-formed pairs with an accepted format and protocol version, but no session key.
  EXPECT_TRUE(phone.ReadQrCommand("ver=2&cmd=x&server=https%3A%2F%2Fr.example&protocol=1.0.0"));
}

}  // namespace
}  // namespace Tavri::Tunnel::Client
