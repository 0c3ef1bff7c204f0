/*
 * Gets one payload from the phone, pairing first when the tunnel client has no receiver key.
 * MainFlowAsync drives the exchange: it sends the request through GetPayloadFlowAsync, and when
 * the phone asks for another key it either switches or runs PairingFlowAsync, then sends the same
 * request again. An error result from a step ends the run and is passed up. The steps share
 * tunnelClient_, whose receiver key decides whether pairing comes first, and payloadCount_, which
 * goes up with each payload and is quoted in the refusal texts.
 */
#include <utility>

#include "common/crypto/StringExtensions.h"
#include "session/ClientContext.h"
#include "session/PhoneKeyCheck.h"
#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"

namespace Tavri::Client::Context {

namespace Proto = Vorkel::Common::Proto;
using Tunnel::Client::AsymKeyItem;
using Tunnel::Client::MsgHelper;
using Vorkel::Common::Extensions::StringExtensions;

namespace {

// The factory takes a message, so an empty one goes in and its data is then cleared. A finished
// pairing has nothing to return, so callers must test IsError() rather than Data().
ClientContext::MessageResult SuccessWithoutData() {
  ClientContext::MessageResult success =
      ClientContext::SuccessResponse<Proto::TypedMessage>(Proto::TypedMessage{});
  success.SetData(std::nullopt);
  return success;
}

Proto::TypedMessage PairingStart(std::string_view kind) {
  return Proto::Records::TypedMessage::Create(kind, std::span<const uint8_t>());
}

// The pairing dialog trims and lower-cases what the user types, so the phone's code is read the same way;
// blank text never matches.
bool PairingCodesMatch(const std::optional<std::string>& typed, const std::string& phoneCode) {
  if (!typed) {
    return false;
  }
  const std::optional<std::string> entered = StringExtensions::TrimToLower(*typed);
  const std::optional<std::string> expected = StringExtensions::TrimToLower(phoneCode);
  // Two blank texts would be equal once trimmed, so an empty code from the phone is ruled out
  // before the comparison. With "kmqzxt" on the phone, " KMQZXT " matches and "kmqzxu" does not.
  return entered && expected && !expected->empty() && *entered == *expected;
}

}  // namespace

QCoro::Task<ClientContext::ReplyResult> ClientContext::GetPayloadFlowAsync(
    const google::protobuf::MessageLite& request, std::int32_t pollingTimeoutMs) {
  RequireTunnelClient();
  // Held for the exchange, which must not lose its client to a set-up that runs meanwhile.
  const std::shared_ptr<RelayClient> client = tunnelClient_;
  ReplyResult exchanged = co_await client->EncryptSendPollDecrypt(request, pollingTimeoutMs);
  if (exchanged.IsError()) {
    co_return ErrorResponse<MsgHelper>(exchanged);
  }
  // A success without data becomes a default MsgHelper, which is why MainFlowAsync can dereference
  // Data() after checking for an error alone.
  co_return SuccessResponse<MsgHelper>(std::move(exchanged).Data().value_or(MsgHelper{}));
}

QCoro::Task<ClientContext::MessageResult> ClientContext::PairingFlowAsync(
    std::optional<Tavri::Proto::PairingRequest> request, Proto::TypedMessage startMessage) {
  if (!CanPair()) {
    co_return ErrorResponse<Proto::TypedMessage>(SessionTexts::PairingRefused(payloadCount_));
  }
  // The old receiver key goes before anything is sent, so the start message is not encrypted to
  // it. A pairing that fails further down leaves no receiver key set.
  RequireTunnelClient().SetReceiverAsym(std::nullopt);
  const std::shared_ptr<RelayClient> client = tunnelClient_;
  if (!request) {
    const ReplyResult answer =
        co_await client->EncryptSendPollDecryptTypedMessage(std::move(startMessage), replyTimeoutMs_);
    if (answer.IsError()) {
      co_return ErrorResponse<Proto::TypedMessage>(answer);
    }
    const MsgHelper reply = answer.Data().value_or(MsgHelper{});
    // An error in answer means the exchange itself failed; an error here means a message arrived
    // but could not be decrypted, and its cause is appended to the lead text.
    if (reply.IsError()) {
      co_return ErrorResponse<Proto::TypedMessage>(std::string(SessionTexts::PairingDecryptionFailedLead) +
                                                   reply.Error().value_or(""));
    }
    if (!reply.IsPairingRequestedByMa()) {
      co_return ErrorResponse<Proto::TypedMessage>(std::string(SessionTexts::NotAPairingRequest));
    }
    request = reply.GetPairingRequest();
    if (!request) {
      co_return ErrorResponse<Proto::TypedMessage>(std::string(SessionTexts::UnreadablePairingRequest));
    }
  }
  // Checked before the user is asked: a pairing that cannot succeed should not cost the user the typing.
  const std::optional<std::string> keyProblem =
      request->has_pub_key() ? PhoneKeyCheck::FindProblem(request->pub_key()) : "it carries none.";
  if (keyProblem) {
    co_return ErrorResponse<Proto::TypedMessage>(std::string(SessionTexts::BadPhoneKeyLead) + *keyProblem);
  }
  if (IsBlank(request->pairing_code())) {
    co_return ErrorResponse<Proto::TypedMessage>(std::string(SessionTexts::NoPhonePairingCode));
  }
  const UserInteraction::InputResult typed =
      co_await RequireUI().GetUserInputAsync(std::string(SessionTexts::PairingPrompt));
  if (typed.IsError()) {
    co_return ErrorResponse<Proto::TypedMessage>(typed);
  }
  const std::optional<std::string> entered = typed.Data() ? typed.Data()->StringValue() : std::nullopt;
  if (!PairingCodesMatch(entered, request->pairing_code())) {
    co_return ErrorResponse<Proto::TypedMessage>(
        SessionTexts::PairingCodeMismatch(Trimmed(entered.value_or(""))));
  }
  // Built from the public key alone, so an id that the phone puts in its request has no say in the
  // id stored below.
  const AsymKeyItem phoneKey(request->pub_key());
  client->SetReceiverAsym(phoneKey);
  KeyStore& store = RequireKeyStore();
  // The key is saved before its id becomes the most recent one, so if saving throws, the id does
  // not point to a key that was not stored.
  store.SaveAsymKeyItem(phoneKey);
  store.SetMostRecentKeyId(phoneKey.KeyId());
  co_return SuccessWithoutData();
}

QCoro::Task<ClientContext::MessageResult> ClientContext::MainFlowAsync(
    const google::protobuf::MessageLite& request) {
  replyTimeoutMs_ = DefaultReplyTimeoutMs;
  bool switchAllowed = true;
  if (!RequireTunnelClient().ReceiverAsym()) {
    const MessageResult paired =
        co_await PairingFlowAsync(std::nullopt, PairingStart(SessionProtocol::FirstPairingStartKind));
    if (paired.IsError()) {
      co_return ErrorResponse<Proto::TypedMessage>(paired);
    }
  }
  while (true) {
    const ReplyResult exchanged = co_await GetPayloadFlowAsync(request, DefaultReplyTimeoutMs);
    if (exchanged.IsError()) {
      co_return ErrorResponse<Proto::TypedMessage>(exchanged);
    }
    const MsgHelper& reply = *exchanged.Data();
    if (reply.IsPayload()) {
      ++payloadCount_;
      co_return SuccessResponse<Proto::TypedMessage>(*reply.TypedMessage());
    }
    if (!reply.IsSwitchRequested()) {
      co_return LoggedError(reply.IsError() ? *reply.Error() : std::string(SessionTexts::UnexpectedReply));
    }
    if (!CanSwitchPubKey()) {
      co_return LoggedError(SessionTexts::SwitchRefused(payloadCount_));
    }
    if (!switchAllowed) {
      co_return LoggedError(std::string(SessionTexts::SecondSwitchRequest));
    }
    // Used up before either way of changing the key is tried, so a phone that asks again after the
    // resend ends the run instead of looping.
    switchAllowed = false;
    // Only a request under this desktop's own key carries the key id; one under the session key alone could
    // come from anyone who read the QR code.
    if (!reply.InnerMessage()) {
      co_return LoggedError(std::string(SessionTexts::SwitchRequestNotForUs));
    }
    // True means the receiver key was changed and the request can go out again at once. False
    // leads to a new pairing, after which the loop also resends the request.
    if (SwitchPubKey(reply.GetSwitchPubKeyRequest())) {
      continue;
    }
    const MessageResult paired =
        co_await PairingFlowAsync(std::nullopt, PairingStart(SessionProtocol::SecondPairingStartKind));
    if (paired.IsError()) {
      co_return LoggedError(paired.Message().value_or(""));
    }
  }
}

}  // namespace Tavri::Client::Context
