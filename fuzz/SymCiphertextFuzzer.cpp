#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/PasswordEncryption.h"
#include "common/proto/SymmetricCiphertexts.h"
#include "fuzz/RecordFuzzing.h"

namespace Proto = Vorkel::Common::Proto;
using Vorkel::Common::Fuzz::ReadStableRecord;

namespace {

// The key and associated data of the symmetric test vectors, so that the seed containers decrypt.
constexpr uint8_t VectorKey[] = {0x11, 0x18, 0x1f, 0x26, 0x2d, 0x34, 0x3b, 0x42, 0x49, 0x50, 0x57,
                                 0x5e, 0x65, 0x6c, 0x73, 0x7a, 0x81, 0x88, 0x8f, 0x96, 0x9d, 0xa4,
                                 0xab, 0xb2, 0xb9, 0xc0, 0xc7, 0xce, 0xd5, 0xdc, 0xe3, 0xea};
constexpr std::string_view VectorAssociatedData = "folder key record";

// TrySymDecrypt promises never to throw, so nothing here catches: an exception is a finding.
void TryDecrypt(const Proto::SymEncryptedBytes& container) {
  static const Proto::CryptoKey key = Proto::Records::CryptoKey::CreateAes(VectorKey);
  namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
  CryptoUtils::TrySymDecrypt(&container, key);
  CryptoUtils::TrySymDecrypt(&container, key, Vorkel::Common::AsBytes(VectorAssociatedData));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span bytes(data, size);
  if (const auto container = ReadStableRecord<Proto::SymEncryptedBytes>(bytes)) {
    TryDecrypt(*container);
  }
  // The password-derived key would cost an Argon2 run per input, so only the record and its container are
  // read.
  if (const auto passwordRecord = ReadStableRecord<Proto::PasswordEncryptedBytes>(bytes)) {
    TryDecrypt(passwordRecord->bytes());
  }
  return 0;
}
