#pragma once

#include <string>
#include <string_view>

#include "platform_proto/messaging/CertifiedRecipientToken.pb.h"
#include "platform_proto/messaging/Enums.pb.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

// The empty text when the token is signed by a reputation-token signer and certifies this sender with this
// recipient of this type; otherwise the reason. An absent token or part of one is a reason, not an error; a
// recipient that does not decrypt with the token's key raises the decryption's error, and a certificate whose
// data cannot be read its reader's error (ApplicationError or ParseError).
std::string ValidateContactToken(const Vorkel::Proto::Messaging::CertifiedRecipientToken* token,
                                 Vorkel::Proto::Messaging::CertifiedRecipientType type,
                                 std::string_view sender, std::string_view recipient);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
