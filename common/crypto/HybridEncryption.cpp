// Scheme 3 of AsymmetricEncryption.h: ML-KEM-768 and P-256 ECDH into HKDF-SHA-256, then AES-256-GCM.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/Ecdh.h"
#include "common/crypto/KeyExtensions.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// 32 key bytes plus 12 nonce bytes. HKDF-SHA-256 produces 32 bytes per round, so the AES key is
// exactly the first round and the nonce is the start of the second.
constexpr int kKeyAndNonceLength = 44;
constexpr size_t kAesKeyLength = 32;
constexpr size_t kNonceLength = 12;

// protobuf hands out an empty key for an unset half; a hybrid key without one of them is refused by name.
void RequireHalves(bool hasMlKemHalf, bool hasEcHalf) {
  if (!hasMlKemHalf) throw ArgumentNullError("The hybrid key has no ML-KEM half.");
  if (!hasEcHalf) throw ArgumentNullError("The hybrid key has no EC half.");
}

// OKM = HKDF-SHA-256(ss || z, no salt, info = derivation, 44): the AES key, then the GCM nonce.
Bytes KeyAndNonce(std::span<const uint8_t> mlKemSecret, const EcPrivateKeyParams& privateKey,
                  const EcPublicKeyParams& peerKey, std::span<const uint8_t> derivation) {
  Bytes z = OpenSsl::DeriveEcdhSecret(privateKey, peerKey);
  // Destructors run in reverse order, so the wiper acts while z still exists, also when a later
  // step throws.
  OpenSsl::WipeOnExit wipeZ(z);
  // Sized once, so that no reallocation leaves an unwiped copy of the secrets behind.
  Bytes inputKeyingMaterial(mlKemSecret.size() + z.size());
  OpenSsl::WipeOnExit wipeInput(inputKeyingMaterial);
  // The inner copy returns the position after the ML-KEM secret, where z then starts. Both sides
  // must join the secrets in this order, or they derive different keys.
  std::copy(z.begin(), z.end(),
            std::copy(mlKemSecret.begin(), mlKemSecret.end(), inputKeyingMaterial.begin()));
  return HkdfSha256(inputKeyingMaterial, {}, derivation, kKeyAndNonceLength);
}

}  // namespace

// Takes both halves of the recipient's key, encapsulates to the ML-KEM half, runs ECDH between a
// one-time key and the EC half, and derives key and nonce from the two secrets together. The nonce
// is not drawn separately: the same randomness with the same recipient and derivation gives the
// same key and nonce again, which GCM does not allow for two messages. Each message therefore
// needs fresh randomness.
Proto::AsymEncryptedBytes EncryptAsymHybrid(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                            std::span<const uint8_t> derivation,
                                            std::span<const uint8_t> associatedData,
                                            const AsymEncryptionRandomness& randomness) {
  const Proto::HybridEcMlKemPublicKey recipientKey =
      Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(recipient);
  RequireHalves(recipientKey.has_ml_kem_public_key(), recipientKey.has_ecc_public_key());
  const MlKemPublicKeyParams mlKemKey = Extensions::AsMlKemPublicKeyParams(recipientKey.ml_kem_public_key());
  const EcPublicKeyParams peer = Extensions::AsEcPublicKeyParams(recipientKey.ecc_public_key());

  MlKem::Encapsulation encapsulation;
  // Turns the ML-KEM code's std::invalid_argument into the ArgumentError used for the other key
  // errors. The encapsulation is declared outside the block because its secret and ciphertext are
  // needed further down.
  try {
    encapsulation = MlKem::Encaps(mlKemKey.encapsulationKey, randomness.encapsulationSeed);
  } catch (const std::invalid_argument& error) {
    throw ArgumentError(std::string("The recipient's ML-KEM-768 public key is not valid: ") + error.what());
  }
  OpenSsl::WipeOnExit wipeSecret(encapsulation.sharedSecret);

  Proto::EccKeyPair ephemeral = EccKeyPairFromDrawnBytes(randomness.ephemeralKeyBytes, Proto::ECC_CURVE_P256);
  OpenSsl::WipeOnExit wipeScalar(*ephemeral.mutable_private_key()->mutable_d());
  const EcPrivateKeyParams own = Extensions::AsEcPrivateKeyParams(ephemeral.private_key());

  Bytes keyAndNonce = KeyAndNonce(encapsulation.sharedSecret, own, peer, derivation);
  OpenSsl::WipeOnExit wipeKeys(keyAndNonce);
  // Only a view: keyAndNonce has to outlive it and must not be resized.
  const auto okm = std::span<const uint8_t>(keyAndNonce);

  Proto::HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes record;
  record.set_ml_kem_encapsulation(std::string(AsStringView(encapsulation.ciphertext)));
  *record.mutable_sender_ec_public_key() =
      Proto::Records::CryptoKey::FromCanonicalKey(ephemeral.public_key());
  // Derivation and associated data travel in the record in the clear, so the recipient needs
  // nothing but the record and the private key to repeat the computation.
  record.set_derivation(std::string(AsStringView(derivation)));
  record.set_associated_data(std::string(AsStringView(associatedData)));
  record.set_bytes(std::string(AsStringView(EncryptWithAesGcmHybrid(
      data, okm.first(kAesKeyLength), associatedData, okm.subspan(kAesKeyLength, kNonceLength)))));
  return Proto::Records::AsymEncryptedBytes::CreateWith(record);
}

// Mirrors EncryptAsymHybrid: it recovers the ML-KEM secret with one half of the private key and
// the ECDH secret with the other, then derives the same 44 bytes. Scheme and key algorithm are
// checked before any secret is unpacked.
Bytes DecryptAsymHybrid(const Proto::AsymEncryptedBytes& record, const Proto::CryptoKey& privateKey) {
  if (record.encryption_schema() != Proto::ENCRYPTION_SCHEMA_HYBRID_EC_P256_ML_KEM768) {
    throw ArgumentError("Hybrid decryption reads scheme 3 only, not the scheme " +
                        Proto::EnumText(record.encryption_schema()) + ".");
  }
  if (privateKey.key_algo() != Proto::KEY_ALGO_HYBRID_EC_ML_KEM) {
    throw ArgumentError("Hybrid decryption needs a hybrid EC + ML-KEM key, not a key of algorithm " +
                        Proto::EnumText(privateKey.key_algo()) + ".");
  }
  Proto::HybridEcMlKemPrivateKey ownKey = Proto::Records::CryptoKey::ToHybridEcMlKemPrivateKey(privateKey);
  RequireHalves(ownKey.has_ml_kem_private_key(), ownKey.has_ecc_private_key());
  // The mutable accessors create a missing submessage, so they may run only after RequireHalves
  // has seen which halves are really set.
  OpenSsl::WipeOnExit wipeMlKemKey(*ownKey.mutable_ml_kem_private_key()->mutable_key_bytes());
  OpenSsl::WipeOnExit wipeEcKey(*ownKey.mutable_ecc_private_key()->mutable_key_bytes());
  const MlKemPrivateKeyParams mlKemKey = Extensions::AsMlKemPrivateKeyParams(ownKey.ml_kem_private_key());
  // Parsing makes another copy of the scalar, which needs its own wiper besides the one on the
  // encoded key.
  Proto::EccPrivateKey eccKey = Proto::Records::EccPrivateKey::Create(ownKey.ecc_private_key());
  OpenSsl::WipeOnExit wipeScalar(*eccKey.mutable_d());
  const EcPrivateKeyParams own = Extensions::AsEcPrivateKeyParams(eccKey);

  const auto hybrid =
      Proto::CreateFromByteString<Proto::HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes>(record.bytes());
  const auto encapsulation = AsBytes(hybrid.ml_kem_encapsulation());
  // Checked ahead of Decaps because the handler below blames every std::invalid_argument on the
  // private key; a ciphertext of the wrong length would otherwise be reported as a bad key.
  if (encapsulation.size() != MlKem::kCiphertextSize) {
    throw ArgumentError("An ML-KEM-768 encapsulation has 1088 bytes, not " +
                        std::to_string(encapsulation.size()) + ".");
  }
  MlKem::SharedSecret sharedSecret;
  try {
    // ML-KEM rejects implicitly: an altered encapsulation of the right length yields a different
    // secret and no error. The mismatch then shows up in the AES-GCM step.
    sharedSecret = MlKem::Decaps(mlKemKey.decapsulationKey, encapsulation);
  } catch (const std::invalid_argument& error) {
    throw ArgumentError(std::string("The ML-KEM-768 private key is not valid: ") + error.what());
  }
  OpenSsl::WipeOnExit wipeSecret(sharedSecret);

  if (!hybrid.has_sender_ec_public_key()) {
    throw ArgumentNullError("The hybrid ciphertext carries no sender key.");
  }
  const EcPublicKeyParams peer = Extensions::AsEcPublicKeyParams(hybrid.sender_ec_public_key());
  // The recipient's private key with the sender's one-time public key gives the same ECDH secret
  // that the sender got from the opposite pair.
  Bytes keyAndNonce = KeyAndNonce(sharedSecret, own, peer, AsBytes(hybrid.derivation()));
  OpenSsl::WipeOnExit wipeKeys(keyAndNonce);
  const auto okm = std::span<const uint8_t>(keyAndNonce);
  return DecryptWithAesGcmHybrid(okm.first(kAesKeyLength), okm.subspan(kAesKeyLength, kNonceLength),
                                 AsBytes(hybrid.bytes()), AsBytes(hybrid.associated_data()));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
