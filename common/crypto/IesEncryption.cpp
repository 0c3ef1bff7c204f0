// Scheme 2 of AsymmetricEncryption.h: IES over P-256 with KDF2-SHA-256, AES-256-CBC and HMAC-SHA-256.
#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include <array>
#include <climits>
#include <memory>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/Ecdh.h"
#include "common/crypto/KeyExtensions.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// Two SHA-256 outputs of 32 bytes: counter 1 of the KDF yields the AES key and counter 2 the MAC
// key.
constexpr size_t kKeyMaterialLength = 64;
constexpr size_t kAesKeyLength = 32;
constexpr size_t kMacLength = 32;
constexpr size_t kBlockLength = 16;

// These deleters let unique_ptr release the OpenSSL objects on every way out, including the
// exceptions thrown between creation and use.
struct KdfDeleter {
  void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextDeleter {
  void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};
struct MacDeleter {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextDeleter {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

// The OSSL_PARAM constructors take non-const pointers even for input, hence the cast; the result
// must only be read through. An empty span may have a null address, so it is replaced by the
// address of a static byte, passed along with length 0.
uint8_t* Pointer(std::span<const uint8_t> bytes) {
  static const uint8_t kNothing = 0;
  return const_cast<uint8_t*>(bytes.empty() ? &kNothing : bytes.data());
}

// EVP_CipherUpdate takes its length as an int. Leaving one block of room keeps the padded size
// within int too: the longest input accepted, 2,147,483,631 bytes, grows to 2,147,483,632.
void RequireIntLength(size_t length, const char* what) {
  if (length > static_cast<size_t>(INT_MAX) - kBlockLength) {
    throw ArgumentError(std::string(what) + " is too long.");
  }
}

// IEEE 1363a KDF2: SHA-256(z || counter || derivation) for counters 1, 2, ... as a 4-byte big-endian integer;
// the same construction as ANSI X9.63's KDF.
Bytes Kdf2Sha256(std::span<const uint8_t> sharedSecret, std::span<const uint8_t> derivation) {
  std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_X963KDF, nullptr));
  if (!kdf) OpenSsl::ThrowError("finding KDF2");
  std::unique_ptr<EVP_KDF_CTX, KdfContextDeleter> context(EVP_KDF_CTX_new(kdf.get()));
  if (!context) OpenSsl::ThrowError("preparing KDF2");
  // A writable array because the constructor takes a char*; the length 0 passed with it makes
  // OpenSSL measure the string itself.
  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  // The parameters hold addresses and not copies, so the digest name and both inputs have to stay
  // alive until EVP_KDF_derive returns.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, Pointer(sharedSecret), sharedSecret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, Pointer(derivation), derivation.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes keyMaterial(kKeyMaterialLength);
  if (EVP_KDF_derive(context.get(), keyMaterial.data(), keyMaterial.size(), params) != 1) {
    OpenSsl::ThrowError("deriving with KDF2");
  }
  return keyMaterial;
}

// HMAC-SHA-256 over the ciphertext followed by the encoding vector, without the vector's length.
std::array<uint8_t, kMacLength> Mac(std::span<const uint8_t> macKey, std::span<const uint8_t> ciphertext,
                                    std::span<const uint8_t> encoding) {
  std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr));
  if (!mac) OpenSsl::ThrowError("finding HMAC");
  std::unique_ptr<EVP_MAC_CTX, MacContextDeleter> context(EVP_MAC_CTX_new(mac.get()));
  if (!context) OpenSsl::ThrowError("preparing HMAC");
  char digest[] = OSSL_DIGEST_NAME_SHA2_256;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  // The key is set once, then the two parts are fed in one after the other. Their order is part of
  // the format: encryption and decryption both pass the ciphertext first.
  OpenSsl::Check(EVP_MAC_init(context.get(), macKey.data(), macKey.size(), params), "starting HMAC");
  OpenSsl::Check(EVP_MAC_update(context.get(), ciphertext.data(), ciphertext.size()), "computing HMAC");
  OpenSsl::Check(EVP_MAC_update(context.get(), encoding.data(), encoding.size()), "computing HMAC");
  std::array<uint8_t, kMacLength> tag{};
  size_t length = 0;
  OpenSsl::Check(EVP_MAC_final(context.get(), tag.data(), &length, tag.size()), "finishing HMAC");
  return tag;
}

// AES-256-CBC with an IV of 16 zero bytes and PKCS#7 padding. The key is fresh for every message, so the
// fixed IV repeats no (key, IV) pair.
Bytes Cbc(std::span<const uint8_t> aesKey, std::span<const uint8_t> input, bool encrypt) {
  // Has to come before the cast to int further down, which would otherwise change the value of a
  // longer length.
  RequireIntLength(input.size(), encrypt ? "The plaintext" : "The ciphertext");
  static constexpr std::array<uint8_t, kBlockLength> kZeroIv{};
  OpenSsl::CipherContext context = OpenSsl::NewCipherContext();
  // One routine serves both directions, chosen by the last argument. Padding is left at its
  // default, which is on, so encryption always adds 1 to 16 bytes and decryption checks and
  // removes them.
  OpenSsl::Check(EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aesKey.data(), kZeroIv.data(),
                                   encrypt ? 1 : 0),
                 "starting AES-CBC");
  // One block more than the input covers the padding. A plaintext of 20 bytes gets a buffer of 36:
  // the update writes 16 bytes and the final call another 16, 32 in all.
  Bytes output(input.size() + kBlockLength);
  int written = 0;
  int finalWritten = 0;
  if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) {
    // A failed decryption may already have written plaintext blocks, so the buffer is wiped before
    // the throw. OpenSSL's own error text is taken and dropped in favour of one fixed message per
    // direction.
    OpenSsl::Wipe(output);
    OpenSsl::TakeErrorText();
    throw CryptographicError(encrypt
                                 ? "AES-CBC encryption failed."
                                 : "The IES ciphertext is not whole AES blocks or its padding is invalid.");
  }
  // Cuts the buffer to the bytes really written: 5 bytes of plaintext become 16, and 16 become 32
  // because full blocks get a whole block of padding.
  output.resize(static_cast<size_t>(written + finalWritten));
  return output;
}

// K = KDF2(z, derivation): the AES key is bytes 0-31, the MAC key bytes 32-63.
Bytes IesKeyMaterial(const EcPrivateKeyParams& privateKey, const EcPublicKeyParams& peerKey,
                     std::span<const uint8_t> derivation) {
  // The raw ECDH secret lives only inside this function; callers receive just the derived keys and
  // wipe those themselves.
  Bytes z = OpenSsl::DeriveEcdhSecret(privateKey, peerKey);
  OpenSsl::WipeOnExit wipe(z);
  return Kdf2Sha256(z, derivation);
}

}  // namespace

// Draws a one-time key pair from the given randomness, derives both keys from its ECDH secret with
// the recipient, encrypts, and then computes the MAC over the ciphertext. The zero IV in Cbc
// relies on a new key for each message, so the randomness must not be used twice.
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::EccPublicKey& recipient,
                                      std::span<const uint8_t> derivation, std::span<const uint8_t> encoding,
                                      const AsymEncryptionRandomness& randomness) {
  const EcPublicKeyParams peer = Extensions::AsEcPublicKeyParams(recipient);
  Proto::EccKeyPair ephemeral = EccKeyPairFromDrawnBytes(randomness.ephemeralKeyBytes, Proto::ECC_CURVE_P256);
  OpenSsl::WipeOnExit wipeScalar(*ephemeral.mutable_private_key()->mutable_d());
  const EcPrivateKeyParams own = Extensions::AsEcPrivateKeyParams(ephemeral.private_key());

  Bytes keyMaterial = IesKeyMaterial(own, peer, derivation);
  OpenSsl::WipeOnExit wipeKeys(keyMaterial);
  const auto keys = std::span<const uint8_t>(keyMaterial);
  Bytes sealed = Cbc(keys.first(kAesKeyLength), data, true);
  const auto tag = Mac(keys.subspan(kAesKeyLength), sealed, encoding);
  // The tag goes behind the ciphertext without a length field; DecryptAsym finds it by counting 32
  // bytes from the end. A plaintext of 5 bytes thus gives 16 + 32 = 48 bytes.
  sealed.insert(sealed.end(), tag.begin(), tag.end());
  return Proto::Records::AsymEncryptedBytes::CreateWith(ephemeral.public_key(), sealed, derivation, encoding);
}

// Reads the sender's one-time key, derivation and encoding vector from the record, derives the
// same two keys as EncryptAsym and checks the MAC before decrypting anything.
Bytes DecryptAsym(const Proto::AsymEncryptedBytes& record, const Proto::EccPrivateKey& privateKey) {
  if (record.encryption_schema() != Proto::ENCRYPTION_SCHEMA_IES_EC_P256) {
    throw ApplicationError("IES decryption reads scheme 2 only, not the scheme " +
                           Proto::EnumText(record.encryption_schema()) + ".");
  }
  const auto ies = Proto::CreateFromByteString<Proto::IesEcP256Sha256Aes256CbcSha256Bytes>(record.bytes());
  const EcPrivateKeyParams own = Extensions::AsEcPrivateKeyParams(privateKey);
  // An unset submessage would read as an empty key, so its absence is reported by name before the
  // conversion.
  if (!ies.has_public_key()) throw ArgumentNullError("The IES ciphertext carries no sender key.");
  const EcPublicKeyParams peer = Extensions::AsEcPublicKeyParams(ies.public_key());

  Bytes keyMaterial = IesKeyMaterial(own, peer, AsBytes(ies.derivation()));
  OpenSsl::WipeOnExit wipeKeys(keyMaterial);
  const auto keys = std::span<const uint8_t>(keyMaterial);
  const auto sealed = AsBytes(ies.bytes());
  // Without this check the unsigned subtraction below would wrap around for a shorter input.
  // Exactly 32 bytes pass and leave an empty ciphertext.
  if (sealed.size() < kMacLength) {
    throw CryptographicError("The IES ciphertext is shorter than its 32-byte MAC.");
  }
  const auto ciphertext = sealed.first(sealed.size() - kMacLength);
  const auto expected = Mac(keys.subspan(kAesKeyLength), ciphertext, AsBytes(ies.encoding()));
  // CRYPTO_memcmp takes the same time wherever the first difference lies. Throwing here keeps
  // altered ciphertext away from the padding check in Cbc.
  if (CRYPTO_memcmp(expected.data(), sealed.last(kMacLength).data(), kMacLength) != 0) {
    throw CryptographicError(
        "The IES ciphertext failed its MAC check: wrong key, altered bytes or another encoding vector.");
  }
  return Cbc(keys.first(kAesKeyLength), ciphertext, false);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
