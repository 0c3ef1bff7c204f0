#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "common/proto/Certificates.h"

// Signatures that carry the signer's certificate, so a receiver can check both against the root of trust.
// Signing checks neither the certificate's chain nor its role.
namespace Vorkel::Common::Crypto::CryptoUtils {

// No certificate makes a self-signature.
Proto::CertifiedSig SignCertified(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey,
                                  const std::optional<Proto::Certificate>& certificate);
Proto::CertifiedSig SignCertified(std::string_view byteString, const Proto::CryptoKey& privateKey,
                                  const std::optional<Proto::Certificate>& certificate);
Proto::CertifiedSig SignCertified(std::span<const uint8_t> data, const Proto::CertifiedKeyPair& signer);
Proto::CertifiedSig SignCertified(std::string_view byteString, const Proto::CertifiedKeyPair& signer);
// Signs the record's bytes and replaces its signature.
void SignCertified(Proto::CertSignedBytes& record, const Proto::CertifiedKeyPair& signer);
// The message's encoding with its certified signature.
Proto::CertSignedBytes SignCertified(const google::protobuf::MessageLite& message,
                                     const Proto::CertifiedKeyPair& signer);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
