#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/proto/Certificates.h"
#include "platform_proto/discovery/VorkelConfiguration.h"

// A domain's service configuration, signed by the domain's configuration-signing key.
namespace Vorkel::Common::Crypto::CryptoUtils {

// Standard base64 of a CertSignedBytes whose bytes are a StringObject holding the configuration as JSON.
std::string SignVorkelConfiguration(const Vorkel::Proto::Discovery::VorkelConfiguration& configuration,
                                    const Proto::CertifiedKeyPair& signer);

// The configuration when it is signed by a trusted configuration-signing key of the given domain and is the
// configuration of that domain; otherwise none with the reason in `error`, which is empty on success. An IPv4
// address in place of the domain skips both domain checks; anything else, malformed or not, is compared.
// Blank text holds no configuration and fails with a reason; text that is not base64 raises a FormatError,
// and a certificate whose data cannot be read its reader's error (ApplicationError or ParseError).
std::optional<Vorkel::Proto::Discovery::VorkelConfiguration> VerifyVorkelConfiguration(
    std::string_view base64, std::string_view domain, std::string& error);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
