/*
 * Runs one end of an encrypted tunnel between a desktop ("client") and a phone ("mobile") that
 * talk through a relay. An end is first set up with fresh keys or from a QR command; then each
 * message raises the message number, is encrypted under the session key and, once the peer's
 * public key is known, under that key as well, and is posted to the relay. A reply passes
 * CheckReply, the peer key check and the version check before DoubleDecrypt opens it. The message
 * number, the expected response number and the peer's protocol version are state shared by these
 * steps, so their order matters.
 */
#include "tunnel/TunnelClient.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include <QString>
#include <QUrl>

#include "common/client/OutsideText.h"
#include "common/client/ProtobufLogRouting.h"
#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/ProtoBaseJson.h"
#include "tunnel/MessageSendPollRequest.h"
#include "tunnel/TavriTunnelProtocol.h"
#include "tunnel/TunnelMessageType.h"

namespace Tavri::Tunnel::Client {

namespace Proto = Vorkel::Common::Proto;
namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Shared::TavriTunnelProtocol;
using Shared::Models::MessageSendPollRequest;
using Vorkel::Common::Bytes;

namespace {

constexpr std::string_view TimeoutText =
    "The relay's wait for the peer's message ran out before the peer answered.";
constexpr std::string_view NoReplyRecordText = "The relay's reply holds no send-and-poll record.";
constexpr std::string_view NumbersUsedUpText =
    "The message numbers of this QR command are used up; a new QR command is needed.";
constexpr std::string_view NoSessionKeyText =
    "The tunnel has no session key yet; set it up for a QR command first.";

constexpr std::string_view BlankAddressText = "The relay address is empty.";
// ValidateTunnelUrl builds its messages from this lead, the quoted address and one of the ends
// below, which therefore open with the closing quote.
constexpr std::string_view AddressLead = "The relay address '";
constexpr std::string_view ForbiddenCharacterEnd = "' must not contain '#', '?' or '&'.";
constexpr std::string_view RelativeAddressEnd = "' is not an absolute address.";
constexpr std::string_view SchemeMiddle = "' uses the scheme '";
constexpr std::string_view SchemeEnd = "', but only http and https are accepted.";
constexpr std::string_view UserInfoEnd = "' must not carry a user name or password.";

constexpr std::string_view NoPeerKeyText =
    "The relay's reply carries no sender key, and the peer's key is not known yet.";
constexpr std::string_view NoTunnelIdText = "The tunnel has no hash id to check the sender's key against.";
constexpr std::string_view PeerKeyMismatchText =
    "The sender's key in the relay's reply does not match the QR command.";
constexpr std::string_view PeerKeyFailureLead = "The sender's key in the relay's reply could not be used: ";

constexpr std::string_view NoOwnKeyText =
    "The message is encrypted to a public key, but this end holds no key pair to decrypt it.";
constexpr std::string_view NoPrivateKeyText =
    "The message is encrypted to this end's key, but this end holds only the public half.";
constexpr std::string_view OuterNotTypedLead = "The decrypted message is not a tunnel message: ";
constexpr std::string_view WrapperUnreadableLead = "The message's public-key layer cannot be read: ";
constexpr std::string_view InnerFailedLead = "The message's public-key layer could not be decrypted: ";
constexpr std::string_view UnreadableMessageLead = "The message text cannot be read: ";

constexpr std::string_view AcceptedSchemes[] = {"http", "https"};

bool IsBlank(const std::optional<std::string>& text) {
  return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

// For a number below the expected one, such as a message delivered a second time.
std::string NumberingText(std::int32_t received, std::int32_t expected) {
  return "The relay delivered the peer's message number " + std::to_string(received) +
         ", but the next message from the peer must be number " + std::to_string(expected) + " or higher.";
}

std::string NumberOutOfRangeText(std::int32_t received) {
  return "The relay delivered the peer's message number " + std::to_string(received) +
         ", which is beyond the highest number a message may carry.";
}

std::string KeyIdMismatchText(const std::string& wrapperKeyId, const std::string& ownKeyId) {
  return "The message is encrypted to the key '" + wrapperKeyId + "', not to this end's key '" + ownKeyId +
         "'.";
}

// The pinned version has passed into this object already, while the received one is quoted at
// limited length.
std::string VersionMismatchText(const std::string& pinned, const std::string& received) {
  return std::string(TunnelClient::MessageProtocolVersionLabel) + " of the peer is fixed at '" + pinned +
         "' for this QR command, but the reply carries '" + TavriTunnelProtocol::Truncate(received) + "'.";
}

// Keeps whatever layers the helper already holds, so a caller can see how far decryption came as
// well as why it stopped.
MsgHelper WithError(MsgHelper helper, std::string error) {
  helper.SetError(std::move(error));
  return helper;
}

}  // namespace

TunnelClient::TunnelClient(std::optional<std::string> baseUrl, std::optional<std::string> appName,
                           std::optional<std::string> direction,
                           std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider,
                           Timeouts timeouts)
    : TavriApiClient(std::move(baseUrl), std::move(appName), std::move(cookieProvider), timeouts.request),
      timeouts_(timeouts),
      direction_(direction.value_or(std::string(DirectionClient))) {
  // The peer's records are parsed here; what protobuf says about a broken one belongs in the log.
  Vorkel::Common::Client::ProtobufLogRouting::Install();
  // Needs timeouts_, which the initialiser list has set by now.
  InitPollingClient();
  InitJsonOptions();
}

// Takes the direction first and no relay address; the address has to be set before an exchange,
// for instance by InitFromQrCommand.
TunnelClient::TunnelClient(std::optional<std::string> direction, std::optional<std::string> appName,
                           std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider,
                           Timeouts timeouts)
    : TunnelClient(std::nullopt, std::move(appName), std::move(direction), std::move(cookieProvider),
                   timeouts) {}

std::string TunnelClient::DefaultPort() const { return std::string(Shared::TunnelProtocol::DefaultPort); }

// The direction the peer writes into its messages. Anything other than mobile is treated as the
// client's end.
std::string_view TunnelClient::ReceivingDirection() const {
  return direction_ == DirectionMobile ? DirectionClient : DirectionMobile;
}

void TunnelClient::InitJsonOptions() { jsonOptions_ = Vorkel::Common::Client::Api::JsonSerializerOptions{}; }

// Long polls get an HTTP client with time-outs of their own, so that waiting for the peer does not
// run into the shorter limits meant for ordinary requests.
void TunnelClient::InitPollingClient() {
  pollingHttpClient_ = CreateCrossPlatformHttpClient(timeouts_.pollingConnect, timeouts_.polling);
}

const std::string& TunnelClient::SenderPubKey() const {
  if (!senderAsym_) {
    throw Vorkel::Common::InvalidOperationError("The tunnel has no key item of its own yet.");
  }
  return senderAsym_->PublicKeyText();
}

// Starts a new tunnel from the desktop's end. No peer version is known yet, so none is pinned;
// DecryptIncoming pins the one in the first reply that opens.
void TunnelClient::InitClientApplication() {
  InitRandomSenderKeys();
  ResetMessageNumbers();
  ResetPeerMessageProtocolVersion(std::nullopt);
}

void TunnelClient::InitRandomSenderKeys() {
  sessionKey_ = CryptoUtils::GetRandomSymKey();
  senderAsym_.emplace(CryptoUtils::GetRandomAsymCryptoKeyPair(true));
  // The hash id must come from the same bytes that travel as the sender key: the phone hashes the
  // received key and compares it with the id from the QR command.
  senderPubKeyBytes_ = Proto::ProtoBase::GetByteArray(senderAsym_->PublicKey());
  tunnelHashId_ = CryptoUtils::GetTunnelHashId(*senderPubKeyBytes_);
}

// The own number is raised before use, so the first message carries 1, which is also the first
// number expected from the peer.
void TunnelClient::ResetMessageNumbers() {
  messageNumber_ = 0;
  expectedResponseNumber_ = 1;
}

// Starts the phone's end. Its own key item comes from the caller because the QR command carries
// only the session key and the hash of the desktop's public key.
void TunnelClient::InitMobileApplication(const Vorkel::Common::Data::QrCommand& command,
                                         AsymKeyItem ownKeyItem) {
  senderAsym_ = std::move(ownKeyItem);
  InitFromQrCommand(command);
  ResetMessageNumbers();
}

void TunnelClient::InitFromQrCommand(const Vorkel::Common::Data::QrCommand& command) {
  SetBaseUrl(command.Server());
  sessionKey_ = Proto::CreateFromBase64<Proto::CryptoKey>(command.SessionKey());
  // A key learned in an earlier tunnel does not belong to the new hash id;
  // EnsureReceiverPublicKeyForQrV2 takes the new one from a reply.
  receiverAsym_.reset();
  tunnelHashId_ = command.ClientPubHash();
  ResetPeerMessageProtocolVersion(command.ClientProtocolVersion());
}

// A blank version leaves the pin open, to be set by the first reply that opens; any other text is
// pinned at once, without being validated here.
void TunnelClient::ResetPeerMessageProtocolVersion(const std::optional<std::string>& version) {
  peerMessageProtocolVersion_ = IsBlank(version) ? std::nullopt : version;
  isPeerMessageProtocolVersionPinned_ = peerMessageProtocolVersion_.has_value();
}

// The setters' order is the order of the pairs in the text. Throws when there is no session key,
// while a missing address or hash id is written as an empty value.
std::string TunnelClient::GetQrString(std::string_view command) const {
  Vorkel::Common::Data::QrCommand qr;
  qr.SetQrVer(std::string(QrCommandVersion));
  qr.SetCmd(std::string(command));
  qr.SetServer(BaseUrl().value_or(""));
  qr.SetClientPubHash(tunnelHashId_.value_or(""));
  qr.SetSessionKey(Proto::ProtoBase::GetBase64String(RequireSessionKey()));  // wiped with qr
  qr.SetClientProtocolVersion(std::string(CurrentMessageProtocolVersion));
  return qr.ToQrString();
}

const Proto::CryptoKey& TunnelClient::RequireSessionKey() const {
  // The first dereference gives the holder of the key, which may be empty; the second gives the
  // key itself.
  if (!*sessionKey_) {
    throw Vorkel::Common::InvalidOperationError(std::string(NoSessionKeyText));
  }
  return **sessionKey_;
}

// Only the send-and-poll path has a reply limit of its own; other paths keep the base class's
// limit.
qint64 TunnelClient::MaxReplyBytes(std::string_view path) const {
  return path == SendPollPath ? MaxSendPollReplyBytes : TavriApiClient::MaxReplyBytes(path);
}

// Gives none for an acceptable address, else the first reason found against it.
std::optional<std::string> TunnelClient::ValidateTunnelUrl(const std::optional<std::string>& address) {
  if (IsBlank(address)) {
    return std::string(BlankAddressText);
  }
  const std::string& text = *address;
  // The address may come from a discovery answer: only its start is quoted.
  const std::string lead = std::string(AddressLead) + Vorkel::Common::Client::OutsideText::Prefix(text);
  // Checked on the raw text before it is parsed, so an address with a query or a fragment gets
  // this message even when it is a valid URL.
  if (text.find_first_of("#?&") != std::string::npos) {
    return lead + std::string(ForbiddenCharacterEnd);
  }
  // Strict mode keeps QUrl from repairing a malformed address, which would then pass as something
  // other than the text given.
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  // "relay.example/base" has no scheme and is therefore relative.
  if (!url.isValid() || url.isRelative()) {
    return lead + std::string(RelativeAddressEnd);
  }
  const std::string scheme = url.scheme().toLower().toStdString();
  if (std::find(std::begin(AcceptedSchemes), std::end(AcceptedSchemes), scheme) ==
      std::end(AcceptedSchemes)) {
    return lead + std::string(SchemeMiddle) + Vorkel::Common::Client::OutsideText::Prefix(scheme) +
           std::string(SchemeEnd);
  }
  if (!url.userInfo().isEmpty()) {
    return lead + std::string(UserInfoEnd);
  }
  return std::nullopt;
}

// The peer's version is required: a missing or blank one is an error, unlike the relay's.
std::optional<std::string> TunnelClient::ValidateClientProtocolVersion(
    const std::optional<std::string>& version) {
  return TavriTunnelProtocol::ValidateVersion(MessageProtocolVersionLabel, version,
                                              CurrentMessageProtocolVersion, true);
}

std::optional<std::string> TunnelClient::ValidateServerProtocolVersion(
    const std::optional<std::string>& version) {
  return TavriTunnelProtocol::ValidateServerProtocolVersion(version);
}

// No command at all is treated like a command without a version and is refused as missing.
std::optional<std::string> TunnelClient::ValidateQrCommandProtocolVersion(
    const Vorkel::Common::Data::QrCommand* command) {
  return ValidateClientProtocolVersion(command ? std::optional(command->ClientProtocolVersion())
                                               : std::nullopt);
}

// A time-out equal to the threshold still gives null; only longer polls use the polling client.
std::shared_ptr<Vorkel::Common::Client::Api::HttpClient> TunnelClient::GetHttpClient(
    std::int32_t pollingTimeoutMs) const {
  return pollingTimeoutMs > LongPollThresholdMs ? pollingHttpClient_ : nullptr;
}

// One exchange with the relay under the current numbers. The caller must have raised the message
// number, and has to move the expected response number itself once it trusts the reply. Exceptions
// become error responses, so awaiting the task does not throw for a failed request.
QCoro::Task<TunnelClient::SendPollResult> TunnelClient::ExchangeUnnumbered(std::optional<std::string> message,
                                                                           std::int32_t pollingTimeoutMs) {
  try {
    MessageSendPollRequest request;
    request.SetTunnelHashId(tunnelHashId_);
    request.SetSenderPubKeyBytes(senderPubKeyBytes_);
    request.SetAppName(AppName());
    request.SetMessage(std::move(message));
    // Must still be the number that NumberAndEncrypt bound into the message, or the peer cannot
    // open it.
    request.SetMessageNumber(messageNumber_);
    request.SetMessageProtocolVersion(std::string(CurrentMessageProtocolVersion));
    request.SetDirection(direction_);
    request.SetPollingTimeout(pollingTimeoutMs);
    request.SetExpectedResponseNumber(expectedResponseNumber_);
    // A negative time-out, as MessageSend passes, means send only; zero still asks for a response.
    request.SetExpectResponse(pollingTimeoutMs >= 0);
    SendPollResult result = co_await JsonPostAsync<SendPollResponse>(
        jsonOptions_, std::string(SendPollPath), std::move(request), GetHttpClient(pollingTimeoutMs));
    co_return CheckReply(std::move(result));
  } catch (const std::exception& failure) {
    co_return ErrorResponse<SendPollResponse>(failure);
  }
}

// Used for messages that are not encrypted here. There is no decryption to wait for, so the
// reply's number is accepted as soon as CheckReply has passed it.
QCoro::Task<TunnelClient::SendPollResult> TunnelClient::SendPollWithCurrentMessageNumber(
    std::optional<std::string> message, std::int32_t pollingTimeoutMs) {
  SendPollResult result = co_await ExchangeUnnumbered(std::move(message), pollingTimeoutMs);
  if (result.IsSuccess() && result.Data()) {
    AcceptResponseNumber(result.Data()->MessageNumber());
  }
  co_return result;
}

// Turns a reply that cannot be used into an error, without changing any state. The relay's version
// is checked before the time-out flag, so a relay that is too new is reported even when the poll
// merely ran out.
TunnelClient::SendPollResult TunnelClient::CheckReply(SendPollResult result) {
  if (result.IsError()) {
    return ErrorResponse<SendPollResponse>(result);
  }
  if (!result.Data()) {
    return ErrorResponse<SendPollResponse>(std::string(NoReplyRecordText));
  }
  const SendPollResponse& reply = *result.Data();
  if (std::optional<std::string> error = ValidateServerProtocolVersion(reply.ServerProtocolVersion());
      !IsBlank(error)) {
    return ErrorResponse<SendPollResponse>(std::move(error));
  }
  if (reply.IsTimeout()) {
    return ErrorResponse<SendPollResponse>(std::string(TimeoutText));
  }
  const std::int32_t number = reply.MessageNumber();
  // With 4 expected, number 3 is refused while 4 and 9 pass; gaps are allowed. Numbers of zero or
  // less are let through here, and AcceptResponseNumber ignores them.
  if (expectedResponseNumber_ > number && number > 0) {
    return ErrorResponse<SendPollResponse>(NumberingText(number, expectedResponseNumber_));
  }
  // Keeps the expected number, which becomes the accepted one plus 1, from going further than one
  // past the maximum.
  if (number > MaxMessageNumber) {
    return ErrorResponse<SendPollResponse>(NumberOutOfRangeText(number));
  }
  return result;
}

// Moves the expectation forward and never back: with 4 expected, accepting 9 makes 10 the next
// lowest number.
void TunnelClient::AcceptResponseNumber(std::int32_t number) {
  if (number >= expectedResponseNumber_ && number > 0) {
    expectedResponseNumber_ = number + 1;
  }
}

// Gives an error text and leaves the number alone when none is left. A number stays used when the
// exchange fails, so it is not given to a second message until ResetMessageNumbers starts over.
std::optional<std::string> TunnelClient::RaiseMessageNumber() {
  if (messageNumber_ >= MaxMessageNumber) {
    return std::string(NumbersUsedUpText);
  }
  ++messageNumber_;
  return std::nullopt;
}

// Sends the text as it is, without encrypting it. When the numbers are used up, the caller gets a
// finished task with the error and nothing is sent.
QCoro::Task<TunnelClient::SendPollResult> TunnelClient::MessageSendPoll(std::optional<std::string> message,
                                                                        std::int32_t pollingTimeoutMs) {
  if (std::optional<std::string> error = RaiseMessageNumber()) {
    return Ready(ErrorResponse<SendPollResponse>(std::move(error)));
  }
  return SendPollWithCurrentMessageNumber(std::move(message), pollingTimeoutMs);
}

QCoro::Task<TunnelClient::SendPollResult> TunnelClient::MessageSend(std::string message) {
  return MessageSendPoll(std::move(message), -1);
}

// A poll without a message uses up a message number too.
QCoro::Task<TunnelClient::SendPollResult> TunnelClient::MessagePoll(std::int32_t pollingTimeoutMs) {
  return MessageSendPoll(std::nullopt, pollingTimeoutMs);
}

// Any successful answer counts as up, whatever it contains; a failure of any standard kind counts
// as down.
QCoro::Task<bool> TunnelClient::IsServiceUp() {
  try {
    const auto result = co_await HttpGetAsync<Proto::StringObject>(std::string(ServiceStatusPath));
    co_return result.IsSuccess();
  } catch (const std::exception&) {
    co_return false;
  }
}

// The number must be raised before encrypting, because OutgoingAead reads it for the associated
// data. Used-up numbers, a missing session key and encryption failures are thrown, and the callers
// turn them into error responses.
std::string TunnelClient::NumberAndEncrypt(const Proto::TypedMessage& message) {
  if (std::optional<std::string> error = RaiseMessageNumber()) {
    throw std::runtime_error(*error);
  }
  return Proto::ProtoBase::GetBase64String(DoubleEncryptTypedMessage(message));
}

// The message is copied into a typed message before this returns, so the caller's reference need
// not live as long as the task.
QCoro::Task<TunnelClient::MsgResult> TunnelClient::EncryptSendPollDecrypt(
    const google::protobuf::MessageLite& message, std::int32_t pollingTimeoutMs) {
  return EncryptSendPollDecryptTypedMessage(
      Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, message), pollingTimeoutMs);
}

QCoro::Task<TunnelClient::MsgResult> TunnelClient::EncryptSendPollDecryptTypedMessage(
    Proto::TypedMessage message, std::int32_t pollingTimeoutMs) {
  std::string encrypted;
  try {
    encrypted = NumberAndEncrypt(message);
  } catch (const std::exception& failure) {
    return Ready(ErrorResponse<MsgHelper>(failure));
  }
  // Encryption is finished by now; the rest runs as one task that exchanges, checks the peer's key
  // and decrypts.
  return ReceiveDecrypted(ExchangeUnnumbered(std::move(encrypted), pollingTimeoutMs));
}

QCoro::Task<TunnelClient::SendPollResult> TunnelClient::EncryptSend(
    const google::protobuf::MessageLite& message) {
  return EncryptSendTypedMessage(Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, message));
}

// The relay's answer to a send is checked but not decrypted, and its number does not move the
// expected response number.
QCoro::Task<TunnelClient::SendPollResult> TunnelClient::EncryptSendTypedMessage(Proto::TypedMessage message) {
  std::string encrypted;
  try {
    encrypted = NumberAndEncrypt(message);
  } catch (const std::exception& failure) {
    return Ready(ErrorResponse<SendPollResponse>(failure));
  }
  return ExchangeUnnumbered(std::move(encrypted), -1);
}

QCoro::Task<TunnelClient::MsgResult> TunnelClient::PollDecrypt(std::int32_t pollingTimeoutMs) {
  if (std::optional<std::string> error = RaiseMessageNumber()) {
    return Ready(ErrorResponse<MsgHelper>(std::move(error)));
  }
  return ReceiveDecrypted(ExchangeUnnumbered(std::nullopt, pollingTimeoutMs));
}

// Second half of the encrypted calls. The peer's key is settled before decryption, so a reply
// whose key does not fit the QR command is refused before its message is opened.
QCoro::Task<TunnelClient::MsgResult> TunnelClient::ReceiveDecrypted(QCoro::Task<SendPollResult> exchange) {
  try {
    const SendPollResult result = co_await std::move(exchange);
    // CheckReply has already turned a reply without a record into an error, so the data is there
    // after this.
    if (result.IsError()) {
      co_return ErrorResponse<MsgHelper>(result);
    }
    if (std::optional<std::string> error = EnsureReceiverPublicKeyForQrV2(*result.Data()); !IsBlank(error)) {
      co_return ErrorResponse<MsgHelper>(std::move(error));
    }
    co_return DecryptIncoming(*result.Data());
  } catch (const std::exception& failure) {
    co_return ErrorResponse<MsgHelper>(failure);
  }
}

TunnelClient::MsgResult TunnelClient::DecryptIncoming(const SendPollResponse& reply) {
  const std::optional<std::string>& version = reply.MessageProtocolVersion();
  // Also refuses a missing version, which the dereferences of version below rely on.
  if (std::optional<std::string> error = ValidateClientProtocolVersion(version); !IsBlank(error)) {
    return ErrorResponse<MsgHelper>(std::move(error));
  }
  // The pin compares the exact text: with "1.0.0" pinned, "1.0.1" is refused although its major
  // version would be acceptable.
  if (isPeerMessageProtocolVersionPinned_ && version != peerMessageProtocolVersion_) {
    return ErrorResponse<MsgHelper>(VersionMismatchText(peerMessageProtocolVersion_.value_or(""), *version));
  }
  MsgHelper helper = DoubleDecrypt(reply.Message(), reply.MessageNumber(), *version);
  // The number is part of the outer layer's associated data: only a reply that opened under the session key
  // may move the expectation, or one forged high number would shut out every genuine message.
  if (helper.OuterMessage()) {
    AcceptResponseNumber(reply.MessageNumber());
  }
  // Like the number, the version is part of the associated data, so it is pinned only after the
  // outer layer has opened with it. A reply that does not open leaves the pin as it was.
  if (helper.OuterMessage() && !isPeerMessageProtocolVersionPinned_) {
    peerMessageProtocolVersion_ = version;
    isPeerMessageProtocolVersionPinned_ = true;
  }
  // A decryption failure is also returned as a success at this level; its reason is in the helper,
  // so callers must look at both.
  return SuccessResponse<MsgHelper>(std::move(helper));
}

// Applies to the phone's end alone, which knows the desktop's public key only by the hash in the
// QR command. Gives none when the key is settled, else the reason to refuse the reply.
std::optional<std::string> TunnelClient::EnsureReceiverPublicKeyForQrV2(const SendPollResponse& reply) {
  if (direction_ != DirectionMobile) {
    return std::nullopt;
  }
  const std::optional<Bytes>& key = reply.SenderPubKeyBytes();
  // A reply may leave the key out once an earlier one has supplied it.
  if (!key || key->empty()) {
    return receiverAsym_ ? std::nullopt : std::optional<std::string>(NoPeerKeyText);
  }
  if (IsBlank(tunnelHashId_)) {
    return std::string(NoTunnelIdText);
  }
  try {
    // Ties the key to the QR command: the relay passes the key on, and one that hashes to another
    // id is not taken over.
    if (CryptoUtils::GetTunnelHashId(*key) != *tunnelHashId_) {
      return std::string(PeerKeyMismatchText);
    }
    Proto::CryptoKey peerKey = Proto::Create<Proto::CryptoKey>(*key);
    // The first matching key is kept; later replies are still checked against the hash but do not
    // replace it.
    if (!receiverAsym_) {
      receiverAsym_.emplace(peerKey);
    }
  } catch (const std::exception& failure) {
    return std::string(PeerKeyFailureLead) + failure.what();
  }
  return std::nullopt;
}

std::string TunnelClient::Truncate(std::string_view value) { return TavriTunnelProtocol::Truncate(value); }

// Joins direction, number and version with the separator, for example "client", 3 and "1.0.0".
// Both ends must build the same bytes, so a message that is replayed under another number, version
// or direction does not open. A blank version throws.
Bytes TunnelClient::GetTunnelAead(std::string_view direction, std::int32_t messageNumber,
                                  std::string_view protocolVersion) {
  if (IsBlank(std::string(protocolVersion))) {
    throw Vorkel::Common::ArgumentError("The associated data of a tunnel message needs a protocol version.");
  }
  const std::string text = std::string(direction) + std::string(AeadSeparator) +
                           std::to_string(messageNumber) + std::string(AeadSeparator) +
                           std::string(protocolVersion);
  return Bytes(text.begin(), text.end());
}

Bytes TunnelClient::OutgoingAead() const {
  return GetTunnelAead(direction_, messageNumber_, CurrentMessageProtocolVersion);
}

// Uses the peer's direction and the number and version stated in the reply, matching what the
// peer's OutgoingAead produced.
Bytes TunnelClient::IncomingAead(std::int32_t messageNumber, std::string_view protocolVersion) const {
  return GetTunnelAead(ReceivingDirection(), messageNumber, protocolVersion);
}

Proto::SymEncryptedBytes TunnelClient::DoubleEncryptTypedMessage(const Proto::TypedMessage& message,
                                                                 const Proto::CryptoKey& key,
                                                                 const AsymKeyItem* receiver,
                                                                 std::span<const uint8_t> associatedData) {
  // Without a known peer key the message gets the session-key layer alone.
  if (receiver == nullptr) {
    return CryptoUtils::SymEncrypt(message, key, associatedData);
  }
  const Proto::AsymEncryptedBytesWithKeyId wrapper =
      CryptoUtils::EncryptAsymWithKeyId(Proto::ProtoBase::GetByteArray(message), receiver->PublicKey());
  // The type marks the outer message as a wrapper; DoubleDecrypt looks at it to decide whether
  // there is a second layer to open.
  const Proto::TypedMessage outer =
      Proto::Records::TypedMessage::Create(TunnelMessageType::DoubleEncrypted, wrapper);
  return CryptoUtils::SymEncrypt(outer, key, associatedData);
}

// Uses the tunnel's own state. The current message number goes into the associated data, so it
// must have been raised for this message before the call.
Proto::SymEncryptedBytes TunnelClient::DoubleEncryptTypedMessage(const Proto::TypedMessage& message) const {
  return DoubleEncryptTypedMessage(message, RequireSessionKey(), receiverAsym_ ? &*receiverAsym_ : nullptr,
                                   OutgoingAead());
}

Proto::SymEncryptedBytes TunnelClient::DoubleEncryptPayload(std::span<const uint8_t> payload,
                                                            const Proto::CryptoKey& key,
                                                            const AsymKeyItem* receiver,
                                                            std::span<const uint8_t> associatedData) {
  return DoubleEncryptTypedMessage(Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, payload),
                                   key, receiver, associatedData);
}

Proto::SymEncryptedBytes TunnelClient::DoubleEncryptPayload(std::span<const uint8_t> payload) const {
  return DoubleEncryptTypedMessage(Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, payload));
}

Proto::SymEncryptedBytes TunnelClient::DoubleEncryptPayload(
    const google::protobuf::MessageLite& message) const {
  return DoubleEncryptTypedMessage(Proto::Records::TypedMessage::Create(TunnelMessageType::Payload, message));
}

// Opens the session-key layer and then, if the outer message says so, the public-key layer.
// Failures are returned in the helper together with the layers opened so far, so an outer message
// beside an error means that the session key did fit.
MsgHelper TunnelClient::DoubleDecrypt(const Proto::SymEncryptedBytes* encrypted, const Proto::CryptoKey& key,
                                      const AsymKeyItem* own, std::span<const uint8_t> associatedData) {
  MsgHelper helper;
  const auto decrypted = CryptoUtils::TrySymDecrypt(encrypted, key, associatedData);
  if (decrypted.IsError()) {
    return WithError(std::move(helper), decrypted.Message().value_or(""));
  }
  if (!decrypted.Data() || !decrypted.Data()->Bytes()) {
    return WithError(std::move(helper), std::string(OuterNotTypedLead));
  }
  const Bytes& plaintext = *decrypted.Data()->Bytes();
  try {
    helper.SetOuterMessage(Proto::Create<Proto::TypedMessage>(plaintext));
  } catch (const std::exception& failure) {
    return WithError(std::move(helper), std::string(OuterNotTypedLead) + failure.what());
  }
  // A message with one layer is complete here and needs no key pair.
  if (!helper.IsDoubleEncrypted()) {
    return helper;
  }
  Proto::AsymEncryptedBytesWithKeyId wrapper;
  try {
    wrapper = Proto::CreateFromByteString<Proto::AsymEncryptedBytesWithKeyId>(
        helper.OuterMessage()->message_bytes());
  } catch (const std::exception& failure) {
    return WithError(std::move(helper), std::string(WrapperUnreadableLead) + failure.what());
  }
  // Set before the key checks, so that after a missing key pair or a different key id the caller
  // can still see which key the message was meant for.
  helper.SetAsymWrapper(wrapper);
  if (own == nullptr) {
    return WithError(std::move(helper), std::string(NoOwnKeyText));
  }
  if (wrapper.key_id() != own->KeyId()) {
    return WithError(std::move(helper), KeyIdMismatchText(wrapper.key_id(), own->KeyId()));
  }
  // From here on the message was meant for this end: a failure is a broken message, not a key mismatch, so
  // the wrapper goes and IsKeyIdDifferent stays false.
  const Proto::CryptoKey* privateKey = own->GetPairsPrivateKey();
  if (privateKey == nullptr) {
    helper.SetAsymWrapper(std::nullopt);
    return WithError(std::move(helper), std::string(NoPrivateKeyText));
  }
  try {
    helper.SetInnerMessage(Proto::Create<Proto::TypedMessage>(
        CryptoUtils::DecryptAsym(wrapper.asym_encrypted_bytes(), *privateKey)));
  } catch (const std::exception& failure) {
    helper.SetAsymWrapper(std::nullopt);
    return WithError(std::move(helper), std::string(InnerFailedLead) + failure.what());
  }
  return helper;
}

// Takes the text form in which messages travel. An absent text is treated as an empty one, and
// text that cannot be decoded is reported in the helper instead of thrown.
MsgHelper TunnelClient::DoubleDecrypt(const std::optional<std::string>& encryptedBase64,
                                      const Proto::CryptoKey& key, const AsymKeyItem* own,
                                      std::span<const uint8_t> associatedData) {
  std::optional<Proto::SymEncryptedBytes> encrypted;
  try {
    encrypted = Proto::CreateFromBase64<Proto::SymEncryptedBytes>(encryptedBase64.value_or(""));
  } catch (const std::exception& failure) {
    return WithError(MsgHelper(), std::string(UnreadableMessageLead) + failure.what());
  }
  return DoubleDecrypt(encrypted ? &*encrypted : nullptr, key, own, associatedData);
}

MsgHelper TunnelClient::DoubleDecrypt(const Proto::SymEncryptedBytes* encrypted, std::int32_t messageNumber,
                                      std::string_view protocolVersion) const {
  // Reported in the helper, where RequireSessionKey would throw.
  if (!*sessionKey_) {
    return WithError(MsgHelper(), std::string(NoSessionKeyText));
  }
  return DoubleDecrypt(encrypted, **sessionKey_, OwnKeyItem(), IncomingAead(messageNumber, protocolVersion));
}

MsgHelper TunnelClient::DoubleDecrypt(const std::optional<std::string>& encryptedBase64,
                                      std::int32_t messageNumber, std::string_view protocolVersion) const {
  if (!*sessionKey_) {
    return WithError(MsgHelper(), std::string(NoSessionKeyText));
  }
  // The number and version come from the reply itself; if either was changed on the way, the
  // associated data differs and the outer layer does not open.
  return DoubleDecrypt(encryptedBase64, **sessionKey_, OwnKeyItem(),
                       IncomingAead(messageNumber, protocolVersion));
}

}  // namespace Tavri::Tunnel::Client
