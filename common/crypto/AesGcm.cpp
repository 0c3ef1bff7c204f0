/*
 * Encrypts and decrypts AES-GCM messages through OpenSSL's EVP interface. StartGcm prepares a
 * context with key, nonce and associated data; SealGcm and OpenGcm then run the data through
 * CipherUpdate on that context and finish with the tag, which is read out when sealing and checked
 * when opening. The order of calls is fixed: associated data goes in before data, and decrypted
 * bytes count for nothing until the final call has accepted the tag.
 */
#include "common/crypto/AesGcm.h"

#include <algorithm>
#include <climits>
#include <string>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::AesGcm {

// The length is in bytes: a caller that passes 256 for a 256-bit key gets the exception.
const EVP_CIPHER* AesCipher(size_t keyLength, bool counterMode) {
  switch (keyLength) {
    case 16:
      return counterMode ? EVP_aes_128_ctr() : EVP_aes_128_gcm();
    case 24:
      return counterMode ? EVP_aes_192_ctr() : EVP_aes_192_gcm();
    case 32:
      return counterMode ? EVP_aes_256_ctr() : EVP_aes_256_gcm();
    default:
      throw CryptographicError("AES takes keys of 16, 24 or 32 bytes, not " + std::to_string(keyLength) +
                               ".");
  }
}

size_t CipherUpdate(EVP_CIPHER_CTX* context, std::span<const uint8_t> input, uint8_t* output) {
  size_t written = 0;
  for (size_t offset = 0; offset < input.size(); offset += OpenSsl::kMaxChunk) {
    const size_t chunk = std::min(OpenSsl::kMaxChunk, input.size() - offset);
    int chunkWritten = 0;
    // A null output must stay null for every chunk. OpenSSL reports a count for associated data
    // too, so adding written to the pointer would turn the second chunk into text to encrypt.
    OpenSsl::Check(EVP_CipherUpdate(context, output ? output + written : nullptr, &chunkWritten,
                                    input.data() + offset, static_cast<int>(chunk)),
                   "processing data");
    written += static_cast<size_t>(chunkWritten);
  }
  return written;
}

namespace {

OpenSsl::CipherContext StartGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                std::span<const uint8_t> associatedData, bool encrypt) {
  OpenSsl::CipherContext context = OpenSsl::NewCipherContext();
  const int direction = encrypt ? 1 : 0;
  const EVP_CIPHER* cipher = AesCipher(key.size(), false);
  if (nonce.size() == kNonceLength) {
    // The cipher's own nonce length: key and nonce go in with the cipher in one call.
    OpenSsl::Check(EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), nonce.data(), direction),
                   "starting AES-GCM");
  } else {
    if (nonce.size() > static_cast<size_t>(INT_MAX)) throw CryptographicError("The nonce is too long.");
    // With another nonce length the order matters: the length can be set only once a cipher is
    // chosen, and the nonce is read with the length in force at that moment. So key and nonce come
    // last.
    OpenSsl::Check(EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, direction),
                   "choosing AES-GCM");
    OpenSsl::Check(
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr),
        "setting the nonce length");
    OpenSsl::Check(EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), direction),
                   "setting the key and nonce");
  }
  CipherUpdate(context.get(), associatedData, nullptr);
  return context;
}

}  // namespace

// The same key must never seal two messages under one nonce, or GCM loses its protection. The tag
// exists only after the final call, which itself writes no bytes in GCM: for 5 data bytes, written
// stays 5 and the tag fills out[5] to out[20].
void SealGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
             std::span<const uint8_t> associatedData, std::span<const uint8_t> data, uint8_t* out) {
  OpenSsl::CipherContext context = StartGcm(key, nonce, associatedData, true);
  size_t written = CipherUpdate(context.get(), data, out);
  int finalWritten = 0;
  OpenSsl::Check(EVP_CipherFinal_ex(context.get(), out + written, &finalWritten), "finishing encryption");
  written += static_cast<size_t>(finalWritten);
  OpenSsl::Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, out + written),
                 "reading the tag");
}

Bytes OpenGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
              std::span<const uint8_t> associatedData, std::span<const uint8_t> sealed, size_t tagLength) {
  // Without this check the subtraction below would wrap to a huge size. A length equal to the
  // tag's passes and means an empty plaintext.
  if (sealed.size() < tagLength) {
    throw CryptographicError("The ciphertext is shorter than its " + std::to_string(tagLength) +
                             "-byte tag.");
  }
  const auto ciphertext = sealed.first(sealed.size() - tagLength);
  const auto tag = sealed.last(tagLength);
  OpenSsl::CipherContext context = StartGcm(key, nonce, associatedData, false);
  Bytes plaintext(ciphertext.size());
  size_t written = CipherUpdate(context.get(), ciphertext, plaintext.data());
  // The expected tag has to be in the context before the final call, which compares it with the
  // computed one. The control call takes a non-const pointer but only reads the tag here.
  OpenSsl::Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagLength),
                                     const_cast<uint8_t*>(tag.data())),
                 "setting the tag");
  int finalWritten = 0;
  if (EVP_CipherFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1) {
    // Nothing of an unauthenticated plaintext may stay behind.
    OpenSsl::Wipe(plaintext);
    OpenSsl::TakeErrorText();
    throw CryptographicError(
        "The ciphertext failed authentication: wrong key, wrong associated data or altered bytes.");
  }
  return plaintext;
}

}  // namespace Vorkel::Common::Crypto::AesGcm
