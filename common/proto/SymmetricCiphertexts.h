#pragma once

#include <span>

#include "common/proto/ProtoBase.h"
#include "common/proto/SymmetricCiphertexts.pb.h"

namespace Vorkel::Common::Proto::Records {

struct SymEncryptedBytes {
  // Algorithms 1 and 2 hold an AesGcmBytes record (decryption accepts only 2).
  static bool IsAesGcm(const Proto::SymEncryptedBytes& container);
  static bool IsAssociatedData(const Proto::SymEncryptedBytes& container);
  // InvalidOperationError when the container does not hold an AES-GCM record.
  static Proto::AesGcmBytes GetAesGcmBytes(const Proto::SymEncryptedBytes& container);
};

struct AesGcmBytes {
  static Proto::AesGcmBytes CreateWith(std::span<const uint8_t> nonce, int32_t macLength,
                                       std::span<const uint8_t> bytesWithMac);
};

}  // namespace Vorkel::Common::Proto::Records
