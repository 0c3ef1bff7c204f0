/*
 * Decides whether a contact token fits a message, and answers with empty text or the first reason
 * against it. The signature is checked first, for the reputation-token signer path, and only then
 * are the signed fields read: type, sender and finally the recipient, which has to be decrypted
 * before it can be compared.
 */
#include "platform/ContactTokens.h"

#include "common/crypto/CertificateTexts.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Const.h"
#include "common/proto/TypedContainers.h"
#include "platform_proto/messaging/CertifiedRecipient.pb.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Vorkel::Proto::Messaging::CertifiedRecipient;

constexpr std::string_view kSenderConnecting = "\", but the contact is for \"";
constexpr std::string_view kContactClosing = "\".";

std::string ContactMismatch(std::string_view opening, std::string_view found, std::string_view required) {
  return std::string(opening) + std::string(found) + std::string(kSenderConnecting) + std::string(required) +
         std::string(kContactClosing);
}

}  // namespace

std::string ValidateContactToken(const Vorkel::Proto::Messaging::CertifiedRecipientToken* token,
                                 Vorkel::Proto::Messaging::CertifiedRecipientType type,
                                 std::string_view sender, std::string_view recipient) {
  if (token == nullptr) return "There is no contact token.";
  Certificate::CertContext context;
  if (!VerifyCertSignedBytes(token->certified_recipient(), context,
                             Proto::Const::KeyRolePath::ReputationTokenSigner)) {
    return "The contact token is not signed by a reputation-token signer: " + context.Error;
  }
  const auto certified =
      Proto::CreateFromByteString<CertifiedRecipient>(token->certified_recipient().bytes());
  if (certified.certificate_type() != type) {
    return CertificateTexts::Mismatch("The contact token is of type \"",
                                      Proto::EnumText(certified.certificate_type()), Proto::EnumText(type));
  }
  if (certified.sender() != sender) {
    return ContactMismatch("The contact token is for the sender \"", certified.sender(), sender);
  }
  // Checked on its own because protobuf returns a default message for an absent field, and
  // decryption would then run on empty input.
  if (!certified.has_encrypted_recipient()) return "The contact token names no recipient.";
  // The key lies in the token beside the signed record, not in it, so a wrong key gets past the
  // signature check and raises here.
  const Bytes plaintext = SymDecrypt(certified.encrypted_recipient(), token->token_key());
  const auto decrypted = Proto::Create<Proto::StringObject>(plaintext);
  if (decrypted.value() != recipient) {
    return std::string("The contact token is for the recipient \"") + decrypted.value() +
           "\", but the message is for \"" + std::string(recipient) + std::string(kContactClosing);
  }
  return "";
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
