/*
 * Declares the factories that wrap ciphertext and its key material in protobuf records. Callers
 * can build the inner record themselves and pass it to a container factory, or hand over the parts
 * and have both steps done. Wherever a public key is expected, it may be a protobuf CryptoKey or a
 * type that meets CanonicalKey.
 */
#pragma once

#include <span>
#include <string_view>

#include "common/proto/AsymmetricCiphertexts.pb.h"
#include "common/proto/Keys.h"

namespace Vorkel::Common::Proto::Records {

// The structs here have only static functions and share their names with the protobuf messages
// they create, so the Proto:: qualifier tells the message from its factory.
struct IesEcP256Sha256Aes256CbcSha256Bytes {
  // The argument order is key, ciphertext, derivation vector, encoding vector.
  static Proto::IesEcP256Sha256Aes256CbcSha256Bytes CreateWith(const Proto::CryptoKey& publicKey,
                                                               std::span<const uint8_t> ciphertext,
                                                               std::span<const uint8_t> derivation,
                                                               std::span<const uint8_t> encoding);

  // Accepts the typed keys; a type that does not meet CanonicalKey drops out of overload
  // resolution here.
  template <CanonicalKey T>
  static Proto::IesEcP256Sha256Aes256CbcSha256Bytes CreateWith(const T& publicKey,
                                                               std::span<const uint8_t> ciphertext,
                                                               std::span<const uint8_t> derivation,
                                                               std::span<const uint8_t> encoding) {
    // Once converted, the key goes to the overload above, so both ways fill the record in one
    // place.
    return CreateWith(CryptoKey::FromCanonicalKey(publicKey), ciphertext, derivation, encoding);
  }
};

struct AsymEncryptedBytes {
  // The argument's type selects the overload and with it the schema, so callers never pass a
  // schema that could disagree with the record.
  static Proto::AsymEncryptedBytes CreateWith(const Proto::IesEcP256Sha256Aes256CbcSha256Bytes& ies);
  static Proto::AsymEncryptedBytes CreateWith(
      const Proto::HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes& hybrid);

  // Takes the parts in the same order as the inner factory and always yields the elliptic curve
  // schema, not the hybrid one.
  static Proto::AsymEncryptedBytes CreateWith(const Proto::CryptoKey& publicKey,
                                              std::span<const uint8_t> ciphertext,
                                              std::span<const uint8_t> derivation,
                                              std::span<const uint8_t> encoding);

  template <CanonicalKey T>
  static Proto::AsymEncryptedBytes CreateWith(const T& publicKey, std::span<const uint8_t> ciphertext,
                                              std::span<const uint8_t> derivation,
                                              std::span<const uint8_t> encoding) {
    return CreateWith(
        IesEcP256Sha256Aes256CbcSha256Bytes::CreateWith(publicKey, ciphertext, derivation, encoding));
  }
};

struct AsymEncryptedBytesWithKeyId {
  // The container may be absent, but the key id is required.
  static Proto::AsymEncryptedBytesWithKeyId Create(const std::optional<Proto::AsymEncryptedBytes>& container,
                                                   std::string_view keyId);
};

}  // namespace Vorkel::Common::Proto::Records
