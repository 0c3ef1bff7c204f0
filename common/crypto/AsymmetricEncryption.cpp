/*
 * Picks the encryption scheme from the recipient's key, draws the random bytes that scheme needs
 * and adds the key id where it is wanted. The overloads without randomness draw it and hand it to
 * those that take it, which lead to EncryptAsymHybrid or to the EccPublicKey overload. Decryption
 * is steered by the record's schema instead. AsymEncryptionRandomness owns the secret draws and
 * wipes them when it is destroyed.
 */
#include "common/crypto/AsymmetricEncryption.h"

#include <algorithm>
#include <utility>

#include "common/crypto/Hashes.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/RandomValues.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// The byte length of P-256's order: GetRandomEccPrivateKey draws this many bytes for the ephemeral key.
constexpr int kEphemeralDrawLength = 32;

}  // namespace

// The seed is copied rather than moved, so the source still holds it until the wipe below.
AsymEncryptionRandomness::AsymEncryptionRandomness(AsymEncryptionRandomness&& other) noexcept
    : ephemeralKeyBytes(std::move(other.ephemeralKeyBytes)), encapsulationSeed(other.encapsulationSeed) {
  OpenSsl::Wipe(other.encapsulationSeed);
}

AsymEncryptionRandomness::~AsymEncryptionRandomness() {
  OpenSsl::Wipe(ephemeralKeyBytes);
  OpenSsl::Wipe(encapsulationSeed);
}

// The order of the two draws is part of the behaviour: swapping them would give another record
// from the same generator output.
AsymEncryptionRandomness AsymEncryptionRandomness::DrawForHybrid() {
  AsymEncryptionRandomness randomness;
  Bytes seed = GetRandomBytes(static_cast<int>(MlKem::kSeedSize));
  std::copy(seed.begin(), seed.end(), randomness.encapsulationSeed.begin());
  // The seed now lives in the struct, and this wipe clears the temporary buffer it was drawn into.
  OpenSsl::Wipe(seed);
  randomness.ephemeralKeyBytes = GetRandomBytes(kEphemeralDrawLength);
  return randomness;
}

AsymEncryptionRandomness AsymEncryptionRandomness::DrawForIes() {
  AsymEncryptionRandomness randomness;
  randomness.ephemeralKeyBytes = GetRandomBytes(kEphemeralDrawLength);
  return randomness;
}

// This test must match the one in EncryptAsym. If they diverged, a hybrid encryption could run
// with the all-zero seed that DrawForIes leaves.
AsymEncryptionRandomness AsymEncryptionRandomness::DrawFor(const Proto::CryptoKey& recipient) {
  return recipient.key_algo() == Proto::KEY_ALGO_HYBRID_EC_ML_KEM ? DrawForHybrid() : DrawForIes();
}

// The temporary randomness lives until the call has returned, then its destructor wipes it, also
// when encryption throws.
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::CryptoKey& recipient) {
  return EncryptAsym(data, recipient, AsymEncryptionRandomness::DrawFor(recipient));
}

// Whatever is not a hybrid key falls through to IES, so an unsuitable key, an AES key for example,
// is noticed only when its bytes are read as an EccPublicKey.
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                      const AsymEncryptionRandomness& randomness) {
  if (recipient.key_algo() == Proto::KEY_ALGO_HYBRID_EC_ML_KEM) {
    return EncryptAsymHybrid(data, recipient, {}, {}, randomness);
  }
  return EncryptAsym(data, Proto::Records::EccPublicKey::Create(recipient), {}, {}, randomness);
}

Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::EccPublicKey& recipient,
                                      std::span<const uint8_t> derivation,
                                      std::span<const uint8_t> encoding) {
  return EncryptAsym(data, recipient, derivation, encoding, AsymEncryptionRandomness::DrawForIes());
}

Proto::AsymEncryptedBytes EncryptAsymHybrid(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                            std::span<const uint8_t> derivation,
                                            std::span<const uint8_t> associatedData) {
  return EncryptAsymHybrid(data, recipient, derivation, associatedData,
                           AsymEncryptionRandomness::DrawForHybrid());
}

Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::CryptoKey& recipient) {
  return EncryptAsymWithKeyId(data, recipient, AsymEncryptionRandomness::DrawFor(recipient));
}

Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::CryptoKey& recipient,
                                                        const AsymEncryptionRandomness& randomness) {
  Proto::AsymEncryptedBytes encrypted = EncryptAsym(data, recipient, randomness);
  return Proto::Records::AsymEncryptedBytesWithKeyId::Create(encrypted, GetPubKeyHashId(recipient));
}

// The key is wrapped first because both the choice of scheme and the key id work on a CryptoKey.
Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::EccPublicKey& recipient) {
  return EncryptAsymWithKeyId(data, Proto::Records::CryptoKey::FromCanonicalKey(recipient));
}

Bytes DecryptAsym(const Proto::AsymEncryptedBytes& record, const Proto::CryptoKey& privateKey) {
  if (record.encryption_schema() == Proto::ENCRYPTION_SCHEMA_HYBRID_EC_P256_ML_KEM768) {
    return DecryptAsymHybrid(record, privateKey);
  }
  Proto::EccPrivateKey eccKey = Proto::Records::EccPrivateKey::Create(privateKey);
  // eccKey holds its own copy of the private scalar, and the guard wipes it on return and on an
  // exception alike.
  OpenSsl::WipeOnExit wipe(*eccKey.mutable_d());
  return DecryptAsym(record, eccKey);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
