#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/proto/AsymmetricCiphertexts.h"
#include "common/proto/TypedContainers.h"
#include "proto/PairingRequest.pb.h"

namespace Tavri::Tunnel::Client {

// What the decryption of one tunnel message gave. An error without an outer message means the session-key
// layer failed; an error with an asymmetric wrapper that has no inner message means the message was
// encrypted to another key, or this end holds none.
class MsgHelper {
 public:
  using ProtoTypedMessage = Vorkel::Common::Proto::TypedMessage;
  using ProtoWrapper = Vorkel::Common::Proto::AsymEncryptedBytesWithKeyId;

  const std::optional<std::string>& Error() const { return error_; }
  void SetError(std::optional<std::string> error) { error_ = std::move(error); }
  const std::optional<ProtoTypedMessage>& OuterMessage() const { return outerMessage_; }
  void SetOuterMessage(std::optional<ProtoTypedMessage> message) { outerMessage_ = std::move(message); }
  const std::optional<ProtoTypedMessage>& InnerMessage() const { return innerMessage_; }
  void SetInnerMessage(std::optional<ProtoTypedMessage> message) { innerMessage_ = std::move(message); }
  const std::optional<ProtoWrapper>& AsymWrapper() const { return asymWrapper_; }
  void SetAsymWrapper(std::optional<ProtoWrapper> wrapper) { asymWrapper_ = std::move(wrapper); }

  // The inner message when there is one, else the outer one; none when neither.
  const ProtoTypedMessage* TypedMessage() const;

  // A text of blanks counts as an error.
  bool IsError() const;
  bool IsDoubleEncrypted() const;
  bool IsKeyIdDifferent() const;
  // Payloads and the phone's pairing requests count only when they came under both layers.
  bool IsPayload() const;
  bool IsPairingRequestedByMa() const;
  bool IsSwitchRequested() const;
  bool IsSwitchRejected() const;
  bool IsPairingRequestedByCa() const;

  // None without an inner message or when its bytes are not a pairing request.
  std::optional<Tavri::Proto::PairingRequest> GetPairingRequest() const;
  // The key id the peer asks to be encrypted to; the empty text without an inner message or when its bytes
  // are not a string record, which no stored key matches.
  std::string GetSwitchPubKeyRequest() const;

 private:
  static bool IsKind(const ProtoTypedMessage* message, std::string_view kind);

  std::optional<std::string> error_;
  std::optional<ProtoTypedMessage> outerMessage_;
  std::optional<ProtoTypedMessage> innerMessage_;
  std::optional<ProtoWrapper> asymWrapper_;
};

}  // namespace Tavri::Tunnel::Client
