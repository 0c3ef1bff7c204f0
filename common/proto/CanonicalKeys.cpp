/*
 * Converts elliptic curve integers between a minimal signed form and a fixed width, and builds the
 * key records that carry key material. ToCanonical and ToFixedWidth undo each other for a value
 * that fits the width, apart from leading zeros. The record builders only copy or parse what they
 * are given and check neither lengths nor algorithms.
 */
#include "common/proto/CanonicalKeys.h"

#include <algorithm>

namespace Vorkel::Common::Proto {

namespace EcInteger {

Bytes ToCanonical(std::span<const uint8_t> unsignedBigEndian) {
  auto first =
      std::find_if(unsignedBigEndian.begin(), unsignedBigEndian.end(), [](uint8_t b) { return b != 0; });
  // Empty input and input of zeros only both end up here, so zero has a single form.
  if (first == unsignedBigEndian.end()) return Bytes{0x00};
  Bytes out;
  out.reserve(static_cast<size_t>(unsignedBigEndian.end() - first) + 1);
  // A set top bit would read as a negative number in two's complement: 80 becomes 00 80, while 7F
  // stays as it is.
  if (*first & 0x80) out.push_back(0x00);
  out.insert(out.end(), first, unsignedBigEndian.end());
  return out;
}

// Leading zeros are dropped before measuring, so a sign byte never counts against the width: 00 80
// fits width 1 and gives 80.
Bytes ToFixedWidth(std::span<const uint8_t> canonical, size_t width) {
  auto first = std::find_if(canonical.begin(), canonical.end(), [](uint8_t b) { return b != 0; });
  const auto significant = static_cast<size_t>(canonical.end() - first);
  if (significant > width) {
    throw ApplicationError("The integer has " + std::to_string(significant) +
                           " significant bytes, more than the " + std::to_string(width) +
                           " the curve allows.");
  }
  // The check above keeps this unsigned subtraction from wrapping. The value 01 at width 3 becomes
  // 00 00 01.
  Bytes out(width - significant, 0x00);
  out.insert(out.end(), first, canonical.end());
  return out;
}

}  // namespace EcInteger

namespace Records {

Proto::EccPrivateKey EccPrivateKey::Create(const CryptoKey& key) {
  return Proto::CreateFromByteString<Proto::EccPrivateKey>(key.key_bytes());
}

Proto::EccPublicKey EccPublicKey::Create(const CryptoKey& key) {
  return Proto::CreateFromByteString<Proto::EccPublicKey>(key.key_bytes());
}

Proto::HybridEcMlKemPublicKey HybridEcMlKemPublicKey::CreateWith(
    const std::optional<CryptoKey>& eccPublicKey, const std::optional<CryptoKey>& mlKemPublicKey) {
  Proto::HybridEcMlKemPublicKey record;
  // An absent half stays unset in the record, so a reader can tell it from a key that is present
  // but empty.
  if (eccPublicKey) *record.mutable_ecc_public_key() = *eccPublicKey;
  if (mlKemPublicKey) *record.mutable_ml_kem_public_key() = *mlKemPublicKey;
  return record;
}

Proto::HybridEcMlKemPrivateKey HybridEcMlKemPrivateKey::CreateWith(
    const std::optional<CryptoKey>& eccPrivateKey, const std::optional<CryptoKey>& mlKemPrivateKey) {
  Proto::HybridEcMlKemPrivateKey record;
  if (eccPrivateKey) *record.mutable_ecc_private_key() = *eccPrivateKey;
  if (mlKemPrivateKey) *record.mutable_ml_kem_private_key() = *mlKemPrivateKey;
  return record;
}

Proto::MlKemPublicKey MlKemPublicKey::CreateWith(std::span<const uint8_t> publicBytes) {
  Proto::MlKemPublicKey record;
  record.set_public_bytes(std::string(AsStringView(publicBytes)));
  return record;
}

Proto::MlKemPrivateKey MlKemPrivateKey::CreateWith(std::span<const uint8_t> privateBytes) {
  Proto::MlKemPrivateKey record;
  record.set_private_bytes(std::string(AsStringView(privateBytes)));
  return record;
}

}  // namespace Records
}  // namespace Vorkel::Common::Proto
