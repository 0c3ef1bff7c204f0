/*
 * Classifies a decrypted tunnel message by which layers were opened and by the type text of the
 * message found there. Some questions look at one fixed layer, others take the innermost message
 * available through TypedMessage, and the two getters parse the inner bytes on each call.
 */
#include "tunnel/MsgHelper.h"

#include "tunnel/TunnelMessageType.h"

namespace Tavri::Tunnel::Client {

// The pointer refers into this object and is invalid once that message is replaced or the helper
// is gone.
const MsgHelper::ProtoTypedMessage* MsgHelper::TypedMessage() const {
  if (innerMessage_) {
    return &*innerMessage_;
  }
  return outerMessage_ ? &*outerMessage_ : nullptr;
}

bool MsgHelper::IsKind(const ProtoTypedMessage* message, std::string_view kind) {
  return message != nullptr && message->message_type() == kind;
}

bool MsgHelper::IsError() const { return error_ && !error_->empty(); }

bool MsgHelper::IsDoubleEncrypted() const {
  return IsKind(outerMessage_ ? &*outerMessage_ : nullptr, TunnelMessageType::DoubleEncrypted);
}

// Judged from the layers alone; the error text is not consulted.
bool MsgHelper::IsKeyIdDifferent() const { return asymWrapper_ && !innerMessage_; }

bool MsgHelper::IsPayload() const {
  return IsKind(innerMessage_ ? &*innerMessage_ : nullptr, TunnelMessageType::Payload);
}

bool MsgHelper::IsPairingRequestedByMa() const {
  return IsKind(innerMessage_ ? &*innerMessage_ : nullptr, TunnelMessageType::PairingRequestByMa);
}

// Also true for a message under the outer layer only. An inner message of another type hides an
// outer switch request.
bool MsgHelper::IsSwitchRequested() const { return IsKind(TypedMessage(), TunnelMessageType::SwitchRequest); }

bool MsgHelper::IsSwitchRejected() const { return IsKind(TypedMessage(), TunnelMessageType::SwitchRejected); }

bool MsgHelper::IsPairingRequestedByCa() const {
  return IsKind(TypedMessage(), TunnelMessageType::PairingRequestByCa);
}

// The message type is not tested here, so the caller asks first whether this is a pairing request.
std::optional<Tavri::Proto::PairingRequest> MsgHelper::GetPairingRequest() const {
  if (!innerMessage_) {
    return std::nullopt;
  }
  Tavri::Proto::PairingRequest request;
  if (!request.ParseFromString(innerMessage_->message_bytes())) {
    return std::nullopt;
  }
  return request;
}

std::string MsgHelper::GetSwitchPubKeyRequest() const {
  Vorkel::Common::Proto::StringObject keyId;
  if (!innerMessage_ || !keyId.ParseFromString(innerMessage_->message_bytes())) {
    return std::string();
  }
  return keyId.value();
}

}  // namespace Tavri::Tunnel::Client
