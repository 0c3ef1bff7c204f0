/*
 * Opens an envelope layer by layer: the bytes parse as an encrypted record, the private key turns
 * that into typed data, and its data bytes parse as the message.
 */
#include "platform/MessagingEnvelopes.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

Vorkel::Proto::Messaging::Message DecryptEnvelopeAsMessage(std::string_view byteString,
                                                           const Proto::CryptoKey& privateKey) {
  const auto record = Proto::CreateFromByteString<Proto::AsymEncryptedBytes>(byteString);
  const auto typed = Proto::Create<Proto::TypedData>(DecryptAsym(record, privateKey));
  return Proto::CreateFromByteString<Vorkel::Proto::Messaging::Message>(typed.data_bytes());
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
