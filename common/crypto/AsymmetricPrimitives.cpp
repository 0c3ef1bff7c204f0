/*
 * Derives key bytes with HKDF-SHA-256 through OpenSSL's EVP_KDF interface, and seals and opens
 * data with AES-GCM through the AesGcm helpers. The three functions share no mutable state and do
 * not call one another, so the caller carries a derived key from one to the next. Bad lengths are
 * refused before any cryptographic call is made.
 */
#include "common/crypto/AsymmetricPrimitives.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include <array>
#include <memory>

#include "common/crypto/AesGcm.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using AesGcm::kNonceLength;
using AesGcm::kTagLength;
// HKDF numbers its 32-byte output blocks with a single byte starting at 1, so block 255 is the
// last one.
constexpr int kMaxHkdfLength = 255 * 32;

// With these deleters the OpenSSL objects are released on every way out, including the throwing
// ones.
struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

}  // namespace

Bytes HkdfSha256(std::span<const uint8_t> inputKeyingMaterial, std::span<const uint8_t> salt,
                 std::span<const uint8_t> info, int length) {
  if (length < 0 || length > kMaxHkdfLength) {
    throw ArgumentError("HKDF-SHA-256 gives 0 to " + std::to_string(kMaxHkdfLength) + " bytes, not " +
                        std::to_string(length) + ".");
  }
  Bytes output(static_cast<size_t>(length));
  // Returning here keeps a zero-length request, and the possibly null data pointer of an empty
  // vector, away from OpenSSL.
  if (output.empty()) return output;

  std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  if (!kdf) OpenSsl::ThrowError("finding HKDF");
  std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(kdf.get()));
  if (!context) OpenSsl::ThrowError("preparing HKDF");

  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  // The library refuses an empty key pointer even for empty keying material.
  static const uint8_t kNothing = 0;
  // OSSL_PARAM takes non-const pointers even for inputs; the derivation only reads through them.
  auto pointer = [](std::span<const uint8_t> bytes) {
    return const_cast<uint8_t*>(bytes.empty() ? &kNothing : bytes.data());
  };
  // The parameters store pointers, not copies, so the digest name and the inputs must stay alive
  // until the derive call returns.
  std::array<OSSL_PARAM, 5> params;  // digest, key, info, salt and the end marker
  size_t count = 0;
  params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, pointer(inputKeyingMaterial),
                                                      inputKeyingMaterial.size());
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, pointer(info), info.size());
  // Without a salt the parameter is left out and the end marker lands at index 3; with one it
  // lands at index 4, the last slot.
  if (!salt.empty()) {
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, pointer(salt), salt.size());
  }
  params[count] = OSSL_PARAM_construct_end();
  if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1) {
    // ThrowError leaves by exception, so whatever was already derived has to be wiped first.
    OpenSsl::Wipe(output);
    OpenSsl::ThrowError("deriving with HKDF");
  }
  return output;
}

Bytes EncryptWithAesGcmHybrid(std::span<const uint8_t> data, std::span<const uint8_t> key,
                              std::span<const uint8_t> associatedData, std::span<const uint8_t> nonce) {
  if (nonce.size() != kNonceLength) {
    throw ArgumentError("The AES-GCM nonce must be 12 bytes, not " + std::to_string(nonce.size()) + ".");
  }
  // Room for the ciphertext, as long as the data, and the tag behind it: 25 bytes of data give 41.
  Bytes sealed(data.size() + kTagLength);
  AesGcm::SealGcm(key, nonce, associatedData, data, sealed.data());
  return sealed;
}

Bytes DecryptWithAesGcmHybrid(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                              std::span<const uint8_t> ciphertextWithTag,
                              std::span<const uint8_t> associatedData) {
  return AesGcm::OpenGcm(key, nonce, associatedData, ciphertextWithTag, kTagLength);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
