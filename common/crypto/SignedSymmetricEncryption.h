#pragma once

#include <optional>
#include <span>
#include <string>

#include "common/proto/Certificates.h"

// Encrypt-then-sign: the signature covers the encoded ciphertext container, never the plaintext, and is
// checked before anything is decrypted.
namespace Vorkel::Common::Crypto::CryptoUtils {

Proto::CertSignedBytes SymEncryptThenSign(std::span<const uint8_t> data,
                                          std::span<const uint8_t> associatedData,
                                          const Proto::CryptoKey& key, const Proto::CertifiedKeyPair& signer);

// False, with no data and the reason, when the signature or the signer's chain does not verify. A container
// that does not decrypt raises the decryption's error; a certificate whose data cannot be read raises its
// reader's error (ApplicationError or ParseError), as the chain's validation does.
bool SymDecryptAndVerifySig(const Proto::CertSignedBytes& record, std::span<const uint8_t> associatedData,
                            const Proto::CryptoKey& key, std::optional<Bytes>& data, std::string& error);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
