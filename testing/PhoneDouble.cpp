/*
 * Plays the phone's end of the tunnel on the caller's event loop. ReadQrCommand() must succeed
 * first, as it gives client_ its session; after that each turn polls for a message, chooses an
 * answer in AnswerFor() and sends it through SendAsync(). Start() repeats such turns in a
 * coroutine until Stop(). The faults are looked up as each step is reached, and each finished turn
 * is added to turns_, whether or not it was answered. Nothing here is locked, so all calls belong
 * on the one thread that runs the event loop.
 */
#include "testing/PhoneDouble.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QEventLoop>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "proto/PairingRequest.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/QrCommand.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Testing {

namespace Proto = Vorkel::Common::Proto;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Tunnel::Client::AsymKeyItem;
using Tunnel::Client::MsgHelper;
using Tunnel::Client::TunnelClient;
using Tunnel::Client::TunnelMessageType;
using Vorkel::Common::Bytes;

namespace {

constexpr int PairingCodeLength = 6;

// Echoes each item's index and operation, which is all a test needs that does not care about keys.
Tavri::Proto::KeyOpResponse EchoItems(const Tavri::Proto::KeyOpRequest& request) {
  Tavri::Proto::KeyOpResponse response;
  for (const auto& item : request.items()) {
    auto* answer = response.add_items();
    answer->set_index(item.index());
    answer->set_key_op(item.key_op());
  }
  return response;
}

}  // namespace

PhoneDouble::PhoneDouble() : PhoneDouble(Options{}) {}

// options_ is declared before the members that read it, so it is already filled when they are
// built. keys_ starts with exactly one pair, which makes index 0 of currentKey_ valid from the
// start.
PhoneDouble::PhoneDouble(Options options)
    : options_(std::move(options)),
      keys_{options_.key.value_or(AsymKeyItem(CryptoUtils::GetRandomAsymCryptoKeyPair(true)))},
      client_(std::string(TunnelClient::DirectionMobile), options_.appName, nullptr),
      pairingCode_(CryptoUtils::GetRandomLowercaseLetters(PairingCodeLength)),
      keyOpHandler_(EchoItems) {}

PhoneDouble::~PhoneDouble() { Stop(); }

// The returned item is built from the public key alone; the full pair stays in keys_. The phone
// goes on using its current key until a switch names the new one. Growing the vector can
// invalidate a reference obtained earlier from CurrentKey().
AsymKeyItem PhoneDouble::AddKey() {
  keys_.emplace_back(CryptoUtils::GetRandomAsymCryptoKeyPair(true));
  return AsymKeyItem(keys_.back().PublicKey());
}

// Holds one id at a time: a second call before the switch is sent replaces the first.
void PhoneDouble::RequestKeySwitch(std::string keyId) { pendingSwitchKeyId_ = std::move(keyId); }

// Returns nothing on success and otherwise the first reason found. Exceptions become text as well,
// so callers have a single error path. command_ changes only when every check has passed.
std::optional<std::string> PhoneDouble::ReadQrCommand(std::string_view text) {
  try {
    const auto command = Vorkel::Common::Data::QrCommand::Create(text);
    if (!command.IsValidCmd()) {
      return command.ParseError();
    }
    if (command.QrVer() != TunnelClient::QrCommandVersion) {
      return "The QR command is of format version '" + command.QrVer() + "', which this phone does not read.";
    }
    if (std::optional<std::string> error = TunnelClient::ValidateQrCommandProtocolVersion(&command)) {
      return error;
    }
    if (std::optional<std::string> error = TunnelClient::ValidateTunnelUrl(command.Server())) {
      return error;
    }
    // The session key can be checked only after this call, so a command without one has already
    // been given to client_ when it is turned down.
    client_.InitMobileApplication(command, CurrentKey());
    if (!client_.SessionKey()) {
      return std::string("The QR command carries no session key.");
    }
    command_ = command.Cmd();
    return std::nullopt;
  } catch (const std::exception& failure) {
    return std::string("The QR command cannot be used: ") + failure.what();
  }
}

QCoro::Task<PhoneTurn> PhoneDouble::AnswerNextAsync() {
  PhoneTurn turn;
  TunnelClient::MsgResult result = co_await client_.PollDecrypt(options_.pollTimeoutMs);
  if (result.IsError()) {
    // A failed poll counts as a turn too, with an error and no kinds.
    turn.error = result.Message().value_or("");
    turns_.push_back(turn);
    co_return turn;
  }
  co_return co_await AnswerAsync(std::move(*result.Data()), std::move(turn));
}

// The message and the turn are taken by value because the coroutine can be suspended for approval,
// delay or sending, and they must live in its own frame meanwhile.
QCoro::Task<PhoneTurn> PhoneDouble::AnswerAsync(MsgHelper received, PhoneTurn turn) {
  if (const Proto::TypedMessage* message = received.TypedMessage()) {
    turn.receivedKind = message->message_type();
  }
  turn.receivedBothLayers = received.InnerMessage().has_value();
  std::optional<Proto::TypedMessage> answer;
  if (received.IsError()) {
    turn.error = received.Error().value_or("");
  } else {
    std::optional<std::string> declined;
    // Approval is asked only for a payload that could be carried out. A payload that does not
    // parse skips the question, and AnswerFor() then reports it.
    if (!faults_.refuse && approvalHandler_ && received.IsPayload() && !IsPairingStart(received)) {
      Tavri::Proto::KeyOpRequest request;
      if (request.ParseFromString(received.InnerMessage()->message_bytes())) {
        declined = co_await approvalHandler_(request);
      }
    }
    // turn.error is passed by reference, so AnswerFor() can say why it gives no answer.
    answer = AnswerFor(received, declined, turn.error);
  }
  // A dropped answer has still been worked out: the key-operation handler has run and a pending
  // key switch is used up, but answerKind stays empty.
  if (answer && !faults_.drop) {
    if (faults_.delay.count() > 0) {
      co_await QCoro::sleepFor(faults_.delay);
    }
    // Must be read before the next line moves the answer away.
    turn.answerKind = answer->message_type();
    turn.answerResult = co_await SendAsync(std::move(*answer));
  }
  turns_.push_back(turn);
  co_return turn;
}

bool PhoneDouble::IsPairingStart(const MsgHelper& received) const {
  const Proto::TypedMessage* message = received.TypedMessage();
  return message != nullptr && std::find(options_.pairingStartKinds.begin(), options_.pairingStartKinds.end(),
                                         message->message_type()) != options_.pairingStartKinds.end();
}

// The order of the cases decides the answer: an unsupported kind gets none, then a refusal covers
// pairing starts and payloads alike, then come pairing, a declined request, a pending key switch
// and finally the handler.
std::optional<Proto::TypedMessage> PhoneDouble::AnswerFor(const MsgHelper& received,
                                                          const std::optional<std::string>& declined,
                                                          std::string& error) {
  const bool pairingStart = IsPairingStart(received);
  if (!pairingStart && !received.IsPayload()) {
    const Proto::TypedMessage* message = received.TypedMessage();
    error = "The phone does not answer a message of kind '" + (message ? message->message_type() : "") + "'" +
            (received.InnerMessage() ? "." : " that came under the session key alone.");
    return std::nullopt;
  }
  if (faults_.refuse) {
    return Proto::Records::TypedMessage::Create(TunnelMessageType::SwitchRejected, Bytes{});
  }
  if (pairingStart) {
    const AsymKeyItem& key = CurrentKey();
    return Proto::Records::TypedMessage::Create(
        TunnelMessageType::PairingRequestByMa,
        Tavri::Proto::Records::PairingRequest::Create(key.PublicKey(), key.KeyId(), pairingCode_));
  }
  Tavri::Proto::KeyOpRequest request;
  if (!request.ParseFromString(received.InnerMessage()->message_bytes())) {
    error = "The payload is not a key-operation request.";
    return std::nullopt;
  }
  // Each item is echoed with the user's text as its error. This comes before the switch, so a
  // pending one waits for the next approved payload.
  if (declined) {
    Tavri::Proto::KeyOpResponse response;
    for (const auto& item : request.items()) {
      auto* answer = response.add_items();
      answer->set_index(item.index());
      answer->set_key_op(item.key_op());
      answer->set_error_message(*declined);
    }
    return Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, response);
  }
  if (pendingSwitchKeyId_) {
    // The exchange empties the pending id, so one request to switch causes one switch message.
    const std::string keyId = std::exchange(pendingSwitchKeyId_, std::nullopt).value();
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i].KeyId() == keyId) {
        // The index and the client's key change together, before the switch message is sent. When
        // no held key has the id, neither changes and the id is sent all the same.
        currentKey_ = i;
        client_.SetSenderAsym(keys_[i]);
      }
    }
    return Proto::Records::TypedMessage::Create(TunnelMessageType::SwitchRequest,
                                                Proto::Records::StringObject::CreateWithString(keyId));
  }
  return Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, keyOpHandler_(request));
}

QCoro::Task<TunnelClient::SendPollResult> PhoneDouble::SendAsync(Proto::TypedMessage answer) {
  if (!faults_.garble && !faults_.answerNumber && !faults_.answerVersion) {
    co_return co_await client_.EncryptSendTypedMessage(std::move(answer));
  }
  // The faulty answer is built here, since the client itself always numbers and labels correctly.
  client_.SetMessageNumber(client_.MessageNumber() + 1);
  // With the client at 4, the counter moves to 5; an answerNumber of 9 sends 9 while the counter
  // stays at 5, so later answers count on as usual.
  const std::int32_t number = faults_.answerNumber.value_or(client_.MessageNumber());
  const std::string version =
      faults_.answerVersion.value_or(std::string(TunnelClient::CurrentMessageProtocolVersion));
  // The encryption is bound to this text. It uses the same number and version that the request
  // states below, so a receiver working from those fields can still decrypt and sees the odd value
  // itself.
  const std::string associatedText = client_.Direction() + std::string(TunnelClient::AeadSeparator) +
                                     std::to_string(number) + std::string(TunnelClient::AeadSeparator) +
                                     version;
  // A null pointer is passed on while the client has no receiver key.
  const auto& receiver = client_.ReceiverAsym();
  std::string message = Proto::ProtoBase::GetBase64String(TunnelClient::DoubleEncryptTypedMessage(
      answer, client_.SessionKey().value_or(Proto::CryptoKey()), receiver ? &*receiver : nullptr,
      Vorkel::Common::AsBytes(associatedText)));
  if (faults_.garble) {
    // 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change and the
    // new one still belongs to the Base64 alphabet.
    char& middle = message[message.size() / 2];
    middle = middle == 'A' ? 'B' : 'A';
  }
  Tunnel::Shared::Models::MessageSendPollRequest request;
  request.SetTunnelHashId(client_.TunnelHashId());
  request.SetSenderPubKeyBytes(client_.SenderPubKeyBytes());
  request.SetAppName(client_.AppName());
  request.SetMessage(std::move(message));
  request.SetMessageNumber(number);
  request.SetMessageProtocolVersion(version);
  request.SetDirection(client_.Direction());
  // Together with ExpectResponse(false) this makes RelayDouble reply at once instead of holding
  // the request as a poll.
  request.SetPollingTimeout(-1);
  request.SetExpectedResponseNumber(client_.ExpectedResponseNumber());
  request.SetExpectResponse(false);
  co_return co_await client_.JsonPostAsync<Tunnel::Shared::Models::MessageSendPollResponse>(
      client_.JsonOptions(), std::string(TunnelClient::SendPollPath), std::move(request));
}

// Does nothing while already serving. Both flags are set before ServeAsync() is called, because a
// QCoro task runs at once up to its first suspension.
void PhoneDouble::Start() {
  if (serving_) {
    return;
  }
  serving_ = true;
  serveEnded_ = false;
  serveTask_.emplace(ServeAsync());
}

QCoro::Task<void> PhoneDouble::ServeAsync() {
  while (serving_) {
    co_await AnswerNextAsync();
  }
  // Stop() waits for this flag, so it is set after the last use of the object's other members.
  serveEnded_ = true;
}

void PhoneDouble::Stop() {
  serving_ = false;
  // The loop's coroutine refers to this object, so it must have ended before the object may go.
  while (!serveEnded_) {
    // Repeated on each round, since a turn that was waiting for something else may only now have
    // begun a request. The coroutine resumes through this thread's event loop, so events must be
    // processed here for it to end.
    client_.CancelRequest();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  serveTask_.reset();
}

}  // namespace Tavri::Testing
