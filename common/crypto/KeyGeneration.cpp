#include "common/crypto/KeyGeneration.h"

#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/RandomValues.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

constexpr int kSymKeyLength = 32;

}  // namespace

Proto::CryptoKey GetRandomSymKey() {
  Bytes keyBytes = GetRandomBytes(kSymKeyLength);
  OpenSsl::WipeOnExit wipe(keyBytes);
  Proto::CryptoKey key;
  key.set_key_algo(Proto::KEY_ALGO_AES);
  key.set_key_bytes(std::string(AsStringView(keyBytes)));
  return key;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
