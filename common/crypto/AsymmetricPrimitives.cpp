#include "common/crypto/AsymmetricPrimitives.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include <array>
#include <climits>
#include <memory>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

constexpr size_t kNonceLength = 12;
constexpr size_t kTagLength = 16;
constexpr int kMaxHkdfLength = 255 * 32;

struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

void RequireIntLength(size_t length, const char* what) {
  if (length > static_cast<size_t>(INT_MAX)) throw ArgumentError(std::string(what) + " is too long.");
}

const EVP_CIPHER* GcmCipher(size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_gcm();
    case 24:
      return EVP_aes_192_gcm();
    case 32:
      return EVP_aes_256_gcm();
    default:
      throw CryptographicError("AES takes keys of 16, 24 or 32 bytes, not " + std::to_string(keyLength) +
                               ".");
  }
}

OpenSsl::CipherContext StartGcm(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                std::span<const uint8_t> associatedData, bool encrypt) {
  RequireIntLength(nonce.size(), "The nonce");
  RequireIntLength(associatedData.size(), "The associated data");
  OpenSsl::CipherContext context = OpenSsl::NewCipherContext();
  const int direction = encrypt ? 1 : 0;
  OpenSsl::Check(
      EVP_CipherInit_ex(context.get(), GcmCipher(key.size()), nullptr, nullptr, nullptr, direction),
      "choosing AES-GCM");
  OpenSsl::Check(
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr),
      "setting the nonce length");
  OpenSsl::Check(EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), direction),
                 "setting the key and nonce");
  if (!associatedData.empty()) {
    int ignored = 0;
    OpenSsl::Check(EVP_CipherUpdate(context.get(), nullptr, &ignored, associatedData.data(),
                                    static_cast<int>(associatedData.size())),
                   "adding the associated data");
  }
  return context;
}

}  // namespace

Bytes HkdfSha256(std::span<const uint8_t> inputKeyingMaterial, std::span<const uint8_t> salt,
                 std::span<const uint8_t> info, int length) {
  if (length < 0 || length > kMaxHkdfLength) {
    throw ArgumentError("HKDF-SHA-256 gives 0 to " + std::to_string(kMaxHkdfLength) + " bytes, not " +
                        std::to_string(length) + ".");
  }
  Bytes output(static_cast<size_t>(length));
  if (output.empty()) return output;

  std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
  if (!kdf) OpenSsl::ThrowError("finding HKDF");
  std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(kdf.get()));
  if (!context) OpenSsl::ThrowError("preparing HKDF");

  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  // The library refuses an empty key pointer even for empty keying material.
  static const uint8_t kNothing = 0;
  auto pointer = [](std::span<const uint8_t> bytes) {
    return const_cast<uint8_t*>(bytes.empty() ? &kNothing : bytes.data());
  };
  std::array<OSSL_PARAM, 5> params;  // digest, key, info, salt and the end marker
  size_t count = 0;
  params[count++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, pointer(inputKeyingMaterial),
                                                      inputKeyingMaterial.size());
  params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, pointer(info), info.size());
  if (!salt.empty()) {
    params[count++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, pointer(salt), salt.size());
  }
  params[count] = OSSL_PARAM_construct_end();
  if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1) {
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
  RequireIntLength(data.size(), "The plaintext");
  OpenSsl::CipherContext context = StartGcm(key, nonce, associatedData, true);
  Bytes sealed(data.size() + kTagLength);
  int written = 0;
  OpenSsl::Check(
      EVP_CipherUpdate(context.get(), sealed.data(), &written, data.data(), static_cast<int>(data.size())),
      "encrypting");
  int finalWritten = 0;
  OpenSsl::Check(EVP_CipherFinal_ex(context.get(), sealed.data() + written, &finalWritten),
                 "finishing encryption");
  OpenSsl::Check(
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, sealed.data() + data.size()),
      "reading the tag");
  return sealed;
}

Bytes DecryptWithAesGcmHybrid(std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                              std::span<const uint8_t> ciphertextWithTag,
                              std::span<const uint8_t> associatedData) {
  if (ciphertextWithTag.size() < kTagLength) {
    throw CryptographicError("The ciphertext is shorter than its 16-byte tag.");
  }
  RequireIntLength(ciphertextWithTag.size(), "The ciphertext");
  const auto ciphertext = ciphertextWithTag.first(ciphertextWithTag.size() - kTagLength);
  const auto tag = ciphertextWithTag.last(kTagLength);
  OpenSsl::CipherContext context = StartGcm(key, nonce, associatedData, false);
  Bytes plaintext(ciphertext.size());
  int written = 0;
  OpenSsl::Check(EVP_CipherUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                                  static_cast<int>(ciphertext.size())),
                 "decrypting");
  OpenSsl::Check(
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, const_cast<uint8_t*>(tag.data())),
      "setting the tag");
  int finalWritten = 0;
  if (EVP_CipherFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1) {
    OpenSsl::Wipe(plaintext);
    OpenSsl::TakeErrorText();
    throw CryptographicError(
        "The ciphertext failed authentication: wrong key, altered bytes, or other associated data or "
        "derivation.");
  }
  return plaintext;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
