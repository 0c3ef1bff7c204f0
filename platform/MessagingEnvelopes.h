#pragma once

#include <string_view>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/CertifiedSigning.h"
#include "platform_proto/messaging/Envelope.pb.h"
#include "platform_proto/messaging/Message.h"

// The envelopes of the messaging platform: a message encrypted to its recipient as typed data, signed by the
// sender's certified key pair.
namespace Vorkel::Common::Crypto::CryptoUtils {

// A message type without a data type fails before anything is encrypted. The session id stays empty.
template <Proto::Message T>
Vorkel::Proto::Messaging::Envelope GetEnvelopeFromMessage(const T& message, const Proto::CryptoKey& recipient,
                                                          const Proto::CertifiedKeyPair& signer) {
  Vorkel::Proto::Messaging::Envelope envelope;
  *envelope.mutable_secure_data() = SignCertified(EncryptAsymTyped(message, recipient), signer);
  return envelope;
}

// Decrypts an encoded AsymEncryptedBytes and reads the typed data inside as a Message, whatever its data
// type. Nothing is verified here.
Vorkel::Proto::Messaging::Message DecryptEnvelopeAsMessage(std::string_view byteString,
                                                           const Proto::CryptoKey& privateKey);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
