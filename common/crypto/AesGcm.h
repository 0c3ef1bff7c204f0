#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Base64.h"

// The AES cores shared by the symmetric container and the hybrid scheme, so that both run the same checked
// code.
namespace Vorkel::Common::Crypto::AesGcm {

inline constexpr size_t kNonceLength = 12;
inline constexpr size_t kTagLength = 16;

// AES-GCM or AES-CTR for a 16-, 24- or 32-byte key; any other length is a CryptographicError.
const EVP_CIPHER* AesCipher(size_t keyLength, bool counterMode);

// Feeds the input in chunks the library accepts and returns the number of bytes written; a null output feeds
// associated data.
size_t CipherUpdate(EVP_CIPHER_CTX* context, std::span<const uint8_t> input, uint8_t* output);

// Writes the ciphertext and then the 16-byte tag: data.size() + 16 bytes.
void SealGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
             std::span<const uint8_t> associatedData, std::span<const uint8_t> data, uint8_t* out);

// The plaintext of ciphertext-then-tag; a failed authentication is a CryptographicError and leaves nothing
// behind.
Bytes OpenGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
              std::span<const uint8_t> associatedData, std::span<const uint8_t> sealed, size_t tagLength);

}  // namespace Vorkel::Common::Crypto::AesGcm
