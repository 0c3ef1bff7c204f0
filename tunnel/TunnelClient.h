#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "common/client/HttpClient.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/ICookieProvider.h"
#include "common/client/JsonSerializerOptions.h"
#include "common/client/TavriApiClient.h"
#include "common/crypto/Secret.h"
#include "common/proto/Keys.h"
#include "common/proto/SymmetricCiphertexts.h"
#include "common/proto/TypedContainers.h"
#include "tunnel/AsymKeyItem.h"
#include "tunnel/MessageSendPollResponse.h"
#include "tunnel/MsgHelper.h"
#include "tunnel/QrCommand.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Client {

struct TunnelClientTimeouts {
  // The API client's own HTTP client, for polls up to TunnelClient::LongPollThresholdMs.
  std::chrono::milliseconds request = Vorkel::Common::Client::Api::CommonApiClient::DefaultRequestTimeout;
  std::chrono::milliseconds pollingConnect = std::chrono::seconds(5);
  std::chrono::milliseconds polling = std::chrono::seconds(200);
};

// One end of the end-to-end encrypted relay between the desktop and the paired phone: the per-QR keys, the
// QR command text, numbered send-and-poll exchanges with every reply check, and the two encryption layers of
// every message. The desktop plays the client role; the phone role is set up from a QR command.
//
// One exchange at a time: the numbers and the version pin change without synchronisation. No exchange
// operation throws; every failure is an error result, and a message that does not decrypt is a successful
// exchange whose MsgHelper carries the error.
class TunnelClient : public Tavri::Client::Api::TavriApiClient {
 public:
  using SendPollResponse = Shared::Models::MessageSendPollResponse;
  using SendPollResult = Vorkel::Common::Http::HttpResponseModel<SendPollResponse>;
  using MsgResult = Vorkel::Common::Http::HttpResponseModel<MsgHelper>;

  static constexpr std::string_view DirectionClient = Shared::TunnelProtocol::DirectionClient;
  static constexpr std::string_view DirectionMobile = Shared::TunnelProtocol::DirectionMobile;
  static constexpr std::string_view CurrentMessageProtocolVersion =
      Shared::TunnelProtocol::CurrentMessageProtocolVersion;
  static constexpr std::string_view MessageProtocolVersionLabel = "message protocol version";
  static constexpr std::string_view QrCommandVersion = Shared::TunnelProtocol::QrCommandVersion;
  static constexpr std::string_view SendPollPath = Shared::TunnelProtocol::SendPollPath;
  static constexpr std::string_view ServiceStatusPath = Shared::TunnelProtocol::ServiceStatusPath;
  static constexpr std::string_view AeadSeparator = Shared::TunnelProtocol::AeadSeparator;
  // Polls that may wait longer than this go through the long-poll HTTP client.
  static constexpr std::int32_t LongPollThresholdMs = 10000;
  // A send-and-poll reply carries one peer message; the largest genuine one, a key-operation reply for a
  // vault of 100,000 items, is well below this. Other answers of the relay are small.
  static constexpr qint64 MaxSendPollReplyBytes = 256LL * 1024 * 1024;
  // The highest message number either end may use, so that the number after it still fits.
  static constexpr std::int32_t MaxMessageNumber = std::numeric_limits<std::int32_t>::max() - 1;

  using Timeouts = TunnelClientTimeouts;

  // No direction means the client (desktop) role. No cookie store gives the client a memory store.
  TunnelClient(std::optional<std::string> baseUrl, std::optional<std::string> appName,
               std::optional<std::string> direction,
               std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider,
               Timeouts timeouts = {});
  qint64 MaxReplyBytes(std::string_view path) const override;

  // Without a base address, which InitFromQrCommand sets later.
  TunnelClient(std::optional<std::string> direction, std::optional<std::string> appName,
               std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider,
               Timeouts timeouts = {});

  std::string DefaultPort() const override;

  const std::shared_ptr<Vorkel::Common::Client::Api::HttpClient>& PollingHttpClient() const {
    return pollingHttpClient_;
  }
  const std::string& Direction() const { return direction_; }
  // The peer's direction.
  std::string_view ReceivingDirection() const;
  const Vorkel::Common::Client::Api::JsonSerializerOptions& JsonOptions() const { return jsonOptions_; }
  void InitJsonOptions();
  void InitPollingClient();

  const std::optional<Vorkel::Common::Proto::CryptoKey>& SessionKey() const { return *sessionKey_; }
  void SetSessionKey(std::optional<Vorkel::Common::Proto::CryptoKey> key) { sessionKey_ = std::move(key); }
  const std::optional<AsymKeyItem>& SenderAsym() const { return senderAsym_; }
  void SetSenderAsym(std::optional<AsymKeyItem> item) { senderAsym_ = std::move(item); }
  const std::optional<AsymKeyItem>& ReceiverAsym() const { return receiverAsym_; }
  void SetReceiverAsym(std::optional<AsymKeyItem> item) { receiverAsym_ = std::move(item); }
  const std::optional<Vorkel::Common::Bytes>& SenderPubKeyBytes() const { return senderPubKeyBytes_; }
  void SetSenderPubKeyBytes(std::optional<Vorkel::Common::Bytes> bytes) {
    senderPubKeyBytes_ = std::move(bytes);
  }
  const std::optional<std::string>& TunnelHashId() const { return tunnelHashId_; }
  void SetTunnelHashId(std::optional<std::string> id) { tunnelHashId_ = std::move(id); }
  const std::optional<std::string>& PeerMessageProtocolVersion() const { return peerMessageProtocolVersion_; }
  void SetPeerMessageProtocolVersion(std::optional<std::string> version) {
    peerMessageProtocolVersion_ = std::move(version);
  }
  bool IsPeerMessageProtocolVersionPinned() const { return isPeerMessageProtocolVersionPinned_; }
  void SetIsPeerMessageProtocolVersionPinned(bool pinned) { isPeerMessageProtocolVersionPinned_ = pinned; }
  std::int32_t MessageNumber() const { return messageNumber_; }
  void SetMessageNumber(std::int32_t number) { messageNumber_ = number; }
  std::int32_t ExpectedResponseNumber() const { return expectedResponseNumber_; }
  void SetExpectedResponseNumber(std::int32_t number) { expectedResponseNumber_ = number; }

  // The text form of this end's public key; fails without a key item.
  const std::string& SenderPubKey() const;

  // Desktop role, once per QR command: fresh session key and hybrid key pair, a new tunnel, numbering from
  // the start and the peer's version unpinned.
  void InitClientApplication();
  void InitRandomSenderKeys();
  void ResetMessageNumbers();
  // Phone role: the own key item and what the QR command says. The desktop's version is pinned when the
  // command names one. A session key text that is not a key record fails.
  void InitMobileApplication(const Vorkel::Common::Data::QrCommand& command, AsymKeyItem ownKeyItem);
  void InitFromQrCommand(const Vorkel::Common::Data::QrCommand& command);
  // Blank text unpins; any other text is pinned exactly as given.
  void ResetPeerMessageProtocolVersion(const std::optional<std::string>& version);

  // The six pairs of the QR command for the command text; fails before a set-up.
  std::string GetQrString(std::string_view command) const;

  // Each gives the reason for refusing, or none.
  static std::optional<std::string> ValidateTunnelUrl(const std::optional<std::string>& address);
  static std::optional<std::string> ValidateClientProtocolVersion(const std::optional<std::string>& version);
  static std::optional<std::string> ValidateServerProtocolVersion(const std::optional<std::string>& version);
  static std::optional<std::string> ValidateQrCommandProtocolVersion(
      const Vorkel::Common::Data::QrCommand* command);

  // One exchange with the current numbers; a message of none only waits, a polling time-out below 0 does not
  // wait. Checks the result, the relay's version, the time-out status and the reply's number, and moves the
  // expected number past an accepted one.
  QCoro::Task<SendPollResult> SendPollWithCurrentMessageNumber(std::optional<std::string> message,
                                                               std::int32_t pollingTimeoutMs);
  // These raise MessageNumber first, at once; the number stays raised when the exchange fails.
  QCoro::Task<SendPollResult> MessageSendPoll(std::optional<std::string> message,
                                              std::int32_t pollingTimeoutMs);
  QCoro::Task<SendPollResult> MessageSend(std::string message);
  QCoro::Task<SendPollResult> MessagePoll(std::int32_t pollingTimeoutMs);
  // The long-poll client above LongPollThresholdMs, else none: the API client's own.
  std::shared_ptr<Vorkel::Common::Client::Api::HttpClient> GetHttpClient(std::int32_t pollingTimeoutMs) const;

  // False for every failure to get a success result from the relay's status path.
  QCoro::Task<bool> IsServiceUp();

  // The encrypted exchange: raise the number, encrypt under both layers (the inner one only while the peer's
  // key is known), post, wait for the peer's answer and decrypt it.
  QCoro::Task<MsgResult> EncryptSendPollDecrypt(const google::protobuf::MessageLite& message,
                                                std::int32_t pollingTimeoutMs);
  QCoro::Task<MsgResult> EncryptSendPollDecryptTypedMessage(Vorkel::Common::Proto::TypedMessage message,
                                                            std::int32_t pollingTimeoutMs);
  // The same encryption, posted without waiting; the transport's result as it is.
  QCoro::Task<SendPollResult> EncryptSend(const google::protobuf::MessageLite& message);
  QCoro::Task<SendPollResult> EncryptSendTypedMessage(Vorkel::Common::Proto::TypedMessage message);
  // Waits for the peer's next message without sending one.
  QCoro::Task<MsgResult> PollDecrypt(std::int32_t pollingTimeoutMs);

  // The peer's version checks, the pin, and both layers undone.
  MsgResult DecryptIncoming(const SendPollResponse& reply);
  // Phone role: the reply's sender key must hash to the tunnel id from the QR command; the first such key
  // becomes the peer's. The desktop role passes every reply.
  std::optional<std::string> EnsureReceiverPublicKeyForQrV2(const SendPollResponse& reply);
  static std::string Truncate(std::string_view value);

  // direction|number|version as UTF-8; a blank version fails with ArgumentError.
  static Vorkel::Common::Bytes GetTunnelAead(std::string_view direction, std::int32_t messageNumber,
                                             std::string_view protocolVersion);
  Vorkel::Common::Bytes OutgoingAead() const;
  Vorkel::Common::Bytes IncomingAead(std::int32_t messageNumber, std::string_view protocolVersion) const;

  static Vorkel::Common::Proto::SymEncryptedBytes DoubleEncryptTypedMessage(
      const Vorkel::Common::Proto::TypedMessage& message, const Vorkel::Common::Proto::CryptoKey& key,
      const AsymKeyItem* receiver, std::span<const uint8_t> associatedData);
  Vorkel::Common::Proto::SymEncryptedBytes DoubleEncryptTypedMessage(
      const Vorkel::Common::Proto::TypedMessage& message) const;
  static Vorkel::Common::Proto::SymEncryptedBytes DoubleEncryptPayload(
      std::span<const uint8_t> payload, const Vorkel::Common::Proto::CryptoKey& key,
      const AsymKeyItem* receiver, std::span<const uint8_t> associatedData);
  Vorkel::Common::Proto::SymEncryptedBytes DoubleEncryptPayload(std::span<const uint8_t> payload) const;
  Vorkel::Common::Proto::SymEncryptedBytes DoubleEncryptPayload(
      const google::protobuf::MessageLite& message) const;

  // Never fail: what cannot be undone is the MsgHelper's error. A missing message gives the error too.
  static MsgHelper DoubleDecrypt(const Vorkel::Common::Proto::SymEncryptedBytes* encrypted,
                                 const Vorkel::Common::Proto::CryptoKey& key, const AsymKeyItem* own,
                                 std::span<const uint8_t> associatedData);
  static MsgHelper DoubleDecrypt(const std::optional<std::string>& encryptedBase64,
                                 const Vorkel::Common::Proto::CryptoKey& key, const AsymKeyItem* own,
                                 std::span<const uint8_t> associatedData);
  MsgHelper DoubleDecrypt(const Vorkel::Common::Proto::SymEncryptedBytes* encrypted,
                          std::int32_t messageNumber, std::string_view protocolVersion) const;
  MsgHelper DoubleDecrypt(const std::optional<std::string>& encryptedBase64, std::int32_t messageNumber,
                          std::string_view protocolVersion) const;

 private:
  template <typename T>
  static QCoro::Task<T> Ready(T value) {
    co_return value;
  }

  // The reason when the numbers are used up; the number is not raised then.
  std::optional<std::string> RaiseMessageNumber();
  // The exchange and the checks of its reply, without moving the expected reply number.
  QCoro::Task<SendPollResult> ExchangeUnnumbered(std::optional<std::string> message,
                                                 std::int32_t pollingTimeoutMs);
  SendPollResult CheckReply(SendPollResult result);
  void AcceptResponseNumber(std::int32_t number);
  QCoro::Task<MsgResult> ReceiveDecrypted(QCoro::Task<SendPollResult> exchange);
  // Raises the number and encrypts with the own keys; throws when either cannot be done.
  std::string NumberAndEncrypt(const Vorkel::Common::Proto::TypedMessage& message);
  const Vorkel::Common::Proto::CryptoKey& RequireSessionKey() const;
  const AsymKeyItem* OwnKeyItem() const { return senderAsym_ ? &*senderAsym_ : nullptr; }

  Timeouts timeouts_;
  std::shared_ptr<Vorkel::Common::Client::Api::HttpClient> pollingHttpClient_;
  std::string direction_;
  // The session key and the own key pair are wiped whenever a set-up replaces them and when the client goes.
  Vorkel::Common::Crypto::Secret<std::optional<Vorkel::Common::Proto::CryptoKey>> sessionKey_;
  std::optional<AsymKeyItem> senderAsym_;
  std::optional<AsymKeyItem> receiverAsym_;
  std::optional<Vorkel::Common::Bytes> senderPubKeyBytes_;
  std::optional<std::string> tunnelHashId_;
  Vorkel::Common::Client::Api::JsonSerializerOptions jsonOptions_;
  std::optional<std::string> peerMessageProtocolVersion_;
  std::int32_t messageNumber_ = 0;
  std::int32_t expectedResponseNumber_ = 0;
  bool isPeerMessageProtocolVersionPinned_ = false;
};

}  // namespace Tavri::Tunnel::Client
