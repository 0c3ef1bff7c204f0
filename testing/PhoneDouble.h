#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "proto/KeyOpRequest.pb.h"
#include "proto/KeyOpResponse.pb.h"
#include "tunnel/AsymKeyItem.h"
#include "tunnel/TunnelClient.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Testing {

// How the phone double misbehaves while the switches are set. They act on its answers only.
struct PhoneFaults {
  // Answers every request with a refusal (a message of the switch-rejected kind) instead of doing it.
  bool refuse = false;
  // Reads the request and never answers.
  bool drop = false;
  // Damages the answer's message text, so that its session-key layer no longer decrypts.
  bool garble = false;
  // The answer carries this number, and is encrypted under it, instead of the next one.
  std::optional<std::int32_t> answerNumber{};
  // The answer states this message protocol version, and is encrypted under it.
  std::optional<std::string> answerVersion{};
  // Waits this long before answering.
  std::chrono::milliseconds delay{0};
};

// What the phone double saw and did in one turn.
struct PhoneTurn {
  // Why nothing usable arrived: a failed poll or a message that did not decrypt; empty otherwise.
  std::string error;
  // The kind of the message read, inner layer first; empty when none was read.
  std::string receivedKind;
  bool receivedBothLayers = false;
  // The kind of the answer sent; empty when the phone did not answer.
  std::string answerKind;
  // The transport's verdict on the answer, when one was sent.
  std::optional<Tunnel::Client::TunnelClient::SendPollResult> answerResult;
};

// The phone's end of the tunnel, for tests: the project's own TunnelClient in the phone role plus what the
// phone's application does. It reads a QR command text, answers a pairing start with a pairing request that
// carries its public key and a lower-case pairing code, answers key-operation payloads through a pluggable
// handler, and can ask the desktop to switch to another of its keys. It runs on the caller's Qt event loop,
// beside the desktop's client.
class PhoneDouble {
 public:
  using KeyOpHandler = std::function<Tavri::Proto::KeyOpResponse(const Tavri::Proto::KeyOpRequest&)>;
  // Asked before each key-operation request is answered, as the phone's user is: none approves it; a text
  // declines it, and every item of the answer then carries that text as its error instead of keys. It may
  // take its time: the phone keeps the event loop running meanwhile.
  using ApprovalHandler =
      std::function<QCoro::Task<std::optional<std::string>>(const Tavri::Proto::KeyOpRequest&)>;

  struct Options {
    std::string appName = "phone-double";
    // How long one poll asks the relay to wait for the desktop's message.
    std::int32_t pollTimeoutMs = 5000;
    // Message kinds the phone takes as a request to begin pairing.
    std::vector<std::string> pairingStartKinds{
        std::string(Tunnel::Client::TunnelMessageType::PairingRequestByCa),
        std::string(Tunnel::Client::TunnelMessageType::SeventhKind)};
    // The key pair the phone starts with, as one kept from an earlier run; none makes a fresh one.
    std::optional<Tunnel::Client::AsymKeyItem> key{};
  };

  PhoneDouble();
  explicit PhoneDouble(Options options);
  // Stops serving first.
  ~PhoneDouble();
  PhoneDouble(const PhoneDouble&) = delete;
  PhoneDouble& operator=(const PhoneDouble&) = delete;

  Tunnel::Client::TunnelClient& Client() { return client_; }
  // The key pair the phone decrypts with and offers when pairing.
  const Tunnel::Client::AsymKeyItem& CurrentKey() const { return keys_.at(currentKey_); }
  // A fresh key pair that the phone holds besides the others; its public item.
  Tunnel::Client::AsymKeyItem AddKey();

  // Lower-case letters, made at construction; the text the user would read off the phone.
  const std::string& PairingCode() const { return pairingCode_; }
  void SetPairingCode(std::string code) { pairingCode_ = std::move(code); }
  void SetKeyOpHandler(KeyOpHandler handler) { keyOpHandler_ = std::move(handler); }
  void SetApprovalHandler(ApprovalHandler handler) { approvalHandler_ = std::move(handler); }
  // Whether the message is one of the kinds that begin a pairing.
  bool IsPairingStart(const Tunnel::Client::MsgHelper& received) const;
  void SetFaults(PhoneFaults faults) { faults_ = std::move(faults); }
  // The next payload is answered with a request to encrypt to the key of that id instead. When the phone
  // holds that key it decrypts with it from then on; any other text is sent as it is.
  void RequestKeySwitch(std::string keyId);

  // Sets the phone role up from a QR command text; the reason when the text is not a usable command.
  std::optional<std::string> ReadQrCommand(std::string_view text);
  // The command text of the QR command read last.
  const std::string& Command() const { return command_; }

  // Waits for one message from the desktop and answers it.
  QCoro::Task<PhoneTurn> AnswerNextAsync();
  // Answers one message after another until Stop.
  void Start();
  // Cancels a waiting poll and returns once the serving loop has ended. The relay may still hold the
  // cancelled poll; a test that goes on with the same relay ends it there (RelayDouble::EndWaitingPolls), or
  // it may take the next message.
  void Stop();
  const std::vector<PhoneTurn>& Turns() const { return turns_; }

 private:
  QCoro::Task<void> ServeAsync();
  QCoro::Task<PhoneTurn> AnswerAsync(Tunnel::Client::MsgHelper received, PhoneTurn turn);
  QCoro::Task<Tunnel::Client::TunnelClient::SendPollResult> SendAsync(
      Vorkel::Common::Proto::TypedMessage answer);
  std::optional<Vorkel::Common::Proto::TypedMessage> AnswerFor(const Tunnel::Client::MsgHelper& received,
                                                               const std::optional<std::string>& declined,
                                                               std::string& error);

  Options options_;
  std::vector<Tunnel::Client::AsymKeyItem> keys_;
  std::size_t currentKey_ = 0;
  Tunnel::Client::TunnelClient client_;
  std::string pairingCode_;
  std::string command_;
  KeyOpHandler keyOpHandler_;
  ApprovalHandler approvalHandler_;
  PhoneFaults faults_;
  std::optional<std::string> pendingSwitchKeyId_;
  std::vector<PhoneTurn> turns_;
  bool serving_ = false;
  bool serveEnded_ = true;
  std::optional<QCoro::Task<void>> serveTask_;
};

}  // namespace Tavri::Testing
