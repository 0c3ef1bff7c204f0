/*
 * Builds AES-GCM records and reads them back out of a generic ciphertext container. The
 * container's algorithm value decides whether its bytes may be decoded as such a record; the bytes
 * themselves are not consulted for that.
 */
#include "common/proto/SymmetricCiphertexts.h"

namespace Vorkel::Common::Proto::Records {

bool SymEncryptedBytes::IsAesGcm(const Proto::SymEncryptedBytes& container) {
  return container.encryption_algo() == ENCRYPTION_ALGO_AES_GCM ||
         container.encryption_algo() == ENCRYPTION_ALGO_AES_GCM_UNSUPPORTED;
}

bool SymEncryptedBytes::IsAssociatedData(const Proto::SymEncryptedBytes& container) {
  // Follows the AES-GCM check, so a change there changes this answer too.
  return IsAesGcm(container);
}

Proto::AesGcmBytes SymEncryptedBytes::GetAesGcmBytes(const Proto::SymEncryptedBytes& container) {
  if (!IsAesGcm(container)) {
    throw InvalidOperationError("The ciphertext does not hold an AES-GCM record; its algorithm is " +
                                EnumText(container.encryption_algo()));
  }
  // A container without bytes gives a record with default fields, not an error.
  return Proto::CreateFromByteString<Proto::AesGcmBytes>(container.bytes());
}

Proto::AesGcmBytes AesGcmBytes::CreateWith(std::span<const uint8_t> nonce, int32_t macLength,
                                           std::span<const uint8_t> bytesWithMac) {
  Proto::AesGcmBytes record;
  record.set_nonce(std::string(AsStringView(nonce)));
  record.set_mac_length(macLength);
  record.set_bytes_with_mac(std::string(AsStringView(bytesWithMac)));
  return record;
}

}  // namespace Vorkel::Common::Proto::Records
