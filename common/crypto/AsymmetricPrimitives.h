#pragma once

#include <cstdint>
#include <span>

#include "common/proto/Base64.h"

// The key derivation and the AEAD of the hybrid scheme, on their own so that each can be checked against its
// standard's test vectors.
namespace Vorkel::Common::Crypto::CryptoUtils {

// HKDF (RFC 5869) with HMAC-SHA-256, extract then expand. An empty salt is no salt (the RFC then uses 32 zero
// bytes). The length may be 0 to 8,160 (255 * 32); anything else is an ArgumentError.
Bytes HkdfSha256(std::span<const uint8_t> inputKeyingMaterial, std::span<const uint8_t> salt,
                 std::span<const uint8_t> info, int length);

// AES-GCM with a 128-bit tag: the ciphertext followed by the tag, data.size() + 16 bytes. The nonce must be
// exactly 12 bytes (ArgumentError otherwise); the key's length picks AES-128, -192 or -256.
Bytes EncryptWithAesGcmHybrid(std::span<const uint8_t> data, std::span<const uint8_t> key,
                              std::span<const uint8_t> associatedData, std::span<const uint8_t> nonce);

// The inverse, with no nonce check of its own. A tag that does not verify, or input shorter than the tag, is
// a CryptographicError and no plaintext is returned.
Bytes DecryptWithAesGcmHybrid(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                              std::span<const uint8_t> ciphertextWithTag,
                              std::span<const uint8_t> associatedData);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
