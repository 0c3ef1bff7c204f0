/*
 * Builds the protobuf records for asymmetrically encrypted data in layers. The inner record holds
 * the key, vectors and ciphertext; the container holds that record serialized, with a schema value
 * naming its type; the last layer adds a key id. Nothing is encrypted here, and the inputs are
 * stored without being checked.
 */
#include "common/proto/AsymmetricCiphertexts.h"

namespace Vorkel::Common::Proto::Records {

Proto::IesEcP256Sha256Aes256CbcSha256Bytes IesEcP256Sha256Aes256CbcSha256Bytes::CreateWith(
    const Proto::CryptoKey& publicKey, std::span<const uint8_t> ciphertext,
    std::span<const uint8_t> derivation, std::span<const uint8_t> encoding) {
  // Each span is copied into a string of the record, so the caller's buffers need not outlive the
  // call. The three spans have the same type, and swapping two of them would still compile.
  Proto::IesEcP256Sha256Aes256CbcSha256Bytes record;
  record.set_derivation(std::string(AsStringView(derivation)));
  record.set_encoding(std::string(AsStringView(encoding)));
  *record.mutable_public_key() = publicKey;
  record.set_bytes(std::string(AsStringView(ciphertext)));
  return record;
}

Proto::AsymEncryptedBytes AsymEncryptedBytes::CreateWith(
    const Proto::IesEcP256Sha256Aes256CbcSha256Bytes& ies) {
  Proto::AsymEncryptedBytes container;
  // The schema must match the type serialized below, as the bytes alone do not tell a reader how
  // to parse them.
  container.set_encryption_schema(ENCRYPTION_SCHEMA_IES_EC_P256);
  container.set_bytes(ProtoBase::GetByteString(ies));
  return container;
}

Proto::AsymEncryptedBytes AsymEncryptedBytes::CreateWith(
    const Proto::HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes& hybrid) {
  Proto::AsymEncryptedBytes container;
  container.set_encryption_schema(ENCRYPTION_SCHEMA_HYBRID_EC_P256_ML_KEM768);
  container.set_bytes(ProtoBase::GetByteString(hybrid));
  return container;
}

Proto::AsymEncryptedBytes AsymEncryptedBytes::CreateWith(const Proto::CryptoKey& publicKey,
                                                         std::span<const uint8_t> ciphertext,
                                                         std::span<const uint8_t> derivation,
                                                         std::span<const uint8_t> encoding) {
  return CreateWith(
      IesEcP256Sha256Aes256CbcSha256Bytes::CreateWith(publicKey, ciphertext, derivation, encoding));
}

Proto::AsymEncryptedBytesWithKeyId AsymEncryptedBytesWithKeyId::Create(
    const std::optional<Proto::AsymEncryptedBytes>& container, std::string_view keyId) {
  Proto::AsymEncryptedBytesWithKeyId record;
  // Without a container the field stays unset, which differs from an empty one; the key id is
  // stored either way.
  if (container) *record.mutable_asym_encrypted_bytes() = *container;
  record.set_key_id(std::string(keyId));
  return record;
}

}  // namespace Vorkel::Common::Proto::Records
