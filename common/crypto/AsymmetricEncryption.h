#pragma once

#include <cstdint>
#include <span>

#include "common/crypto/AsymmetricPrimitives.h"
#include "common/crypto/mlkem/MlKem768.h"
#include "common/proto/AsymmetricCiphertexts.h"
#include "common/proto/CanonicalKeys.h"
#include "common/proto/Keys.h"
#include "common/proto/TypedContainers.h"

// Encryption to a public key, in the two schemes the phone reads and writes byte for byte:
// - scheme 2, IES over P-256: ECDH with an ephemeral key, KDF2-SHA-256, AES-256-CBC (zero IV, PKCS#7) and
//   HMAC-SHA-256 over the ciphertext and the encoding vector;
// - scheme 3, hybrid P-256 + ML-KEM-768: ss (ML-KEM) || z (ECDH) into HKDF-SHA-256, whose 44 bytes are the
//   AES-256-GCM key and nonce.
//
// Failures: ArgumentError for wrong lengths, keys and schemes of the hybrid path, ApplicationError for a
// scheme the IES path refuses, ParseError for malformed records, CryptographicError when a MAC, tag or
// padding does not verify.
namespace Vorkel::Common::Crypto::CryptoUtils {

// The random draws of one encryption. The public operations draw them fresh; the overloads that take one
// exist so that tests can reproduce, byte for byte, a record that another implementation made from the same
// draws. Wiped when it goes.
struct AsymEncryptionRandomness {
  AsymEncryptionRandomness() = default;
  // A move leaves no second copy behind.
  AsymEncryptionRandomness(AsymEncryptionRandomness&& other) noexcept;
  AsymEncryptionRandomness(const AsymEncryptionRandomness&) = delete;
  AsymEncryptionRandomness& operator=(const AsymEncryptionRandomness&) = delete;
  AsymEncryptionRandomness& operator=(AsymEncryptionRandomness&&) = delete;
  ~AsymEncryptionRandomness();

  // Fresh values from the secure generator, as much as the scheme uses and in its order: the hybrid scheme
  // draws the encapsulation seed first and then the ephemeral key; IES draws the ephemeral key alone.
  static AsymEncryptionRandomness DrawForHybrid();
  static AsymEncryptionRandomness DrawForIes();
  // The draws of the scheme that EncryptAsym picks for the key.
  static AsymEncryptionRandomness DrawFor(const Proto::CryptoKey& recipient);

  // The bytes behind the ephemeral P-256 scalar, reduced modulo n as GetRandomEccPrivateKey does.
  Bytes ephemeralKeyBytes;
  // The m of ML-KEM.Encaps (FIPS 203); the IES scheme does not use it and leaves it zero.
  MlKem::Seed encapsulationSeed{};
};

// To a hybrid key (algorithm 5): EncryptAsymHybrid without derivation or associated data. To any other key:
// its bytes read as an EccPublicKey (algorithm and type are not checked) and IES without vectors.
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::CryptoKey& recipient);
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                      const AsymEncryptionRandomness& randomness);

// Scheme 2. The vectors are written into the record; the system itself always passes empty ones.
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::EccPublicKey& recipient,
                                      std::span<const uint8_t> derivation, std::span<const uint8_t> encoding);
Proto::AsymEncryptedBytes EncryptAsym(std::span<const uint8_t> data, const Proto::EccPublicKey& recipient,
                                      std::span<const uint8_t> derivation, std::span<const uint8_t> encoding,
                                      const AsymEncryptionRandomness& randomness);

// Scheme 3. The recipient must be a public hybrid key whose halves are a P-256 public key and a 1,184-byte
// ML-KEM-768 public key. derivation is the HKDF info, associatedData the GCM associated data; both are
// written into the record.
Proto::AsymEncryptedBytes EncryptAsymHybrid(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                            std::span<const uint8_t> derivation,
                                            std::span<const uint8_t> associatedData);
Proto::AsymEncryptedBytes EncryptAsymHybrid(std::span<const uint8_t> data, const Proto::CryptoKey& recipient,
                                            std::span<const uint8_t> derivation,
                                            std::span<const uint8_t> associatedData,
                                            const AsymEncryptionRandomness& randomness);

// EncryptAsym, tagged with the recipient's key id (of the whole key as given, the hybrid key included). The
// id is computed after encrypting: a key that is not public fails only then.
Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::CryptoKey& recipient);
Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::CryptoKey& recipient,
                                                        const AsymEncryptionRandomness& randomness);
Proto::AsymEncryptedBytesWithKeyId EncryptAsymWithKeyId(std::span<const uint8_t> data,
                                                        const Proto::EccPublicKey& recipient);

// The message travels as an encoded TypedData carrying its data type; a type without one fails before
// anything is encrypted.
template <Proto::Message T>
Proto::AsymEncryptedBytes EncryptAsymTyped(const T& message, const Proto::CryptoKey& recipient) {
  const Bytes typed = Proto::ProtoBase::GetByteArray(Proto::Records::TypedData::Create(message));
  return EncryptAsym(typed, recipient);
}

// The record's scheme picks the path, not the key: scheme 3 needs a hybrid private key; every other scheme
// takes the key's bytes as an EccPrivateKey and goes to the IES path, which refuses anything but scheme 2.
Bytes DecryptAsym(const Proto::AsymEncryptedBytes& record, const Proto::CryptoKey& privateKey);
Bytes DecryptAsym(const Proto::AsymEncryptedBytes& record, const Proto::EccPrivateKey& privateKey);
Bytes DecryptAsymHybrid(const Proto::AsymEncryptedBytes& record, const Proto::CryptoKey& privateKey);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
