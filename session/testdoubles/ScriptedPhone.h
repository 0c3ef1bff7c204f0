#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QEventLoop>

#include "common/crypto/KeyGeneration.h"
#include "common/proto/TypedContainers.h"
#include "proto/KeyOpResponse.pb.h"
#include "proto/PairingRequest.h"
#include "tunnel/AsymKeyItem.h"
#include "tunnel/QrCommand.h"
#include "tunnel/TunnelClient.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Client::Context::TestDoubles {

// One answer of the scripted phone, and how it deviates from a well-behaved one.
struct PhoneReply {
  Vorkel::Common::Proto::TypedMessage message;
  // Sealed with the session key alone, not also encrypted to the desktop's key.
  bool sessionKeyOnly = false;
  // Sent under this message number instead of the next one.
  std::optional<std::int32_t> number;
  // Sealed with a session key that the desktop does not hold.
  bool wrongSessionKey = false;
};

// What the phone made of one message from the desktop.
struct PhoneHeard {
  std::string kind;
  bool bothLayers = false;
  std::string error;
};

// The phone's end of the tunnel, answering message by message as a test scripts it: the project's own relay
// client in the phone role, through the relay double. Each step sees what the desktop sent and gives the
// answer, or none. The run ends after the last step or at the first message that does not arrive.
class ScriptedPhone {
 public:
  using Step = std::function<std::optional<PhoneReply>(ScriptedPhone&, const Tunnel::Client::MsgHelper&)>;

  explicit ScriptedPhone(std::int32_t pollTimeoutMs = 10000) : pollTimeoutMs_(pollTimeoutMs) { AddKey(); }
  ~ScriptedPhone() { Stop(); }
  ScriptedPhone(const ScriptedPhone&) = delete;
  ScriptedPhone& operator=(const ScriptedPhone&) = delete;

  // A further key pair the phone holds; the first one is made with the phone.
  const Tunnel::Client::AsymKeyItem& AddKey() {
    keys_.emplace_back(Vorkel::Common::Crypto::CryptoUtils::GetRandomAsymCryptoKeyPair(true));
    return keys_.back();
  }
  const Tunnel::Client::AsymKeyItem& Key(std::size_t index) const { return keys_.at(index); }
  // The key the phone decrypts with from now on.
  void UseKey(std::size_t index) {
    current_ = index;
    client_.SetSenderAsym(keys_.at(index));
  }

  // Reads the QR command and answers the desktop's messages with the steps, one step per message.
  void Start(const std::string& qrText, std::vector<Step> steps) {
    Stop();
    client_.InitMobileApplication(Vorkel::Common::Data::QrCommand::Create(qrText), keys_.at(current_));
    stopping_ = false;
    done_ = false;
    run_.emplace(RunAsync(std::move(steps)));
  }
  bool Done() const { return done_; }
  // Ends a waiting poll and returns once the run has ended.
  void Stop() {
    stopping_ = true;
    while (!done_) {
      client_.CancelRequest();
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    run_.reset();
  }

  // Answers of the usual kinds.
  PhoneReply PairingRequest(std::string code) const {
    return PairingRequestFor(keys_.at(current_), std::move(code));
  }
  static PhoneReply PairingRequestFor(const Tunnel::Client::AsymKeyItem& key, std::string code,
                                      std::optional<std::string> keyIdText = std::nullopt) {
    auto request =
        Tavri::Proto::Records::PairingRequest::Create(key.PublicKey(), keyIdText.value_or(key.KeyId()), code);
    return Answer(Tunnel::Client::TunnelMessageType::PairingRequestByMa, request.SerializeAsString());
  }
  static PhoneReply Payload(const Tavri::Proto::KeyOpResponse& response) {
    return Answer(Tunnel::Client::TunnelMessageType::Payload, response.SerializeAsString());
  }
  static PhoneReply SwitchTo(const std::string& keyId) {
    return Answer(Tunnel::Client::TunnelMessageType::SwitchRequest,
                  Vorkel::Common::Proto::Records::StringObject::CreateWithString(keyId).SerializeAsString());
  }
  static PhoneReply Answer(std::string_view kind, const std::string& bytes) {
    PhoneReply reply;
    reply.message = Vorkel::Common::Proto::Records::TypedMessage::Create(
        kind, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return reply;
  }

  std::vector<PhoneHeard> heard;
  std::string pairingCode = "kmqzxt";

 private:
  QCoro::Task<void> RunAsync(std::vector<Step> steps) {
    for (Step& step : steps) {
      if (stopping_) {
        break;
      }
      const Tunnel::Client::TunnelClient::MsgResult polled = co_await client_.PollDecrypt(pollTimeoutMs_);
      if (polled.IsError()) {
        if (!stopping_) {
          heard.push_back({"", false, polled.Message().value_or("")});
        }
        break;
      }
      const Tunnel::Client::MsgHelper& message = *polled.Data();
      const auto* typed = message.TypedMessage();
      heard.push_back({typed ? typed->message_type() : "", message.InnerMessage().has_value(),
                       message.Error().value_or("")});
      if (std::optional<PhoneReply> reply = step(*this, message)) {
        co_await SendAsync(std::move(*reply));
      }
    }
    done_ = true;
  }

  QCoro::Task<void> SendAsync(PhoneReply reply) {
    const auto receiver = client_.ReceiverAsym();
    const auto sessionKey = client_.SessionKey();
    if (reply.number) {
      client_.SetMessageNumber(*reply.number - 1);
    }
    if (reply.sessionKeyOnly) {
      client_.SetReceiverAsym(std::nullopt);
    }
    if (reply.wrongSessionKey) {
      client_.SetSessionKey(Vorkel::Common::Crypto::CryptoUtils::GetRandomSymKey());
    }
    co_await client_.EncryptSendTypedMessage(std::move(reply.message));
    client_.SetReceiverAsym(receiver);
    client_.SetSessionKey(sessionKey);
  }

  std::int32_t pollTimeoutMs_;
  std::vector<Tunnel::Client::AsymKeyItem> keys_;
  std::size_t current_ = 0;
  Tunnel::Client::TunnelClient client_{std::string(Tunnel::Client::TunnelClient::DirectionMobile), "phone",
                                       nullptr};
  bool stopping_ = false;
  bool done_ = true;
  std::optional<QCoro::Task<void>> run_;
};

}  // namespace Tavri::Client::Context::TestDoubles
