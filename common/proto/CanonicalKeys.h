#pragma once

#include <span>

#include "common/proto/CanonicalKeys.pb.h"
#include "common/proto/Keys.pb.h"
#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Proto {

// The algorithm and kind that a canonical key record stands for; FromCanonicalKey copies them into a
// CryptoKey.
template <class T>
struct CanonicalKeyTraits {};

template <>
struct CanonicalKeyTraits<EccPrivateKey> {
  static constexpr KeyAlgo kKeyAlgo = KEY_ALGO_ECC;
  static constexpr KeyType kKeyType = KEY_TYPE_PRIVATE;
};

template <>
struct CanonicalKeyTraits<EccPublicKey> {
  static constexpr KeyAlgo kKeyAlgo = KEY_ALGO_ECC;
  static constexpr KeyType kKeyType = KEY_TYPE_PUBLIC;
};

template <class T>
concept CanonicalKey = Message<T> && requires {
  { CanonicalKeyTraits<T>::kKeyAlgo } -> std::convertible_to<KeyAlgo>;
  { CanonicalKeyTraits<T>::kKeyType } -> std::convertible_to<KeyType>;
};

// EC integers in records: written in minimal big-endian two's-complement form (a leading 0x00 when the top
// bit of the first byte is set, no other leading zeros, and 0 as the single byte 0x00); read as unsigned
// magnitudes.
namespace EcInteger {

Bytes ToCanonical(std::span<const uint8_t> unsignedBigEndian);

// The magnitude as exactly `width` big-endian bytes; leading zero bytes of the input are ignored. A value
// that does not fit is an ApplicationError.
Bytes ToFixedWidth(std::span<const uint8_t> canonical, size_t width);

}  // namespace EcInteger

namespace Records {

struct EccPrivateKey {
  // Parses the key bytes without looking at the key's algorithm or type (ToEccPrivateKey is the checked
  // form).
  static Proto::EccPrivateKey Create(const CryptoKey& key);
};

struct EccPublicKey {
  static Proto::EccPublicKey Create(const CryptoKey& key);
};

struct HybridEcMlKemPublicKey {
  static Proto::HybridEcMlKemPublicKey CreateWith(const std::optional<CryptoKey>& eccPublicKey,
                                                  const std::optional<CryptoKey>& mlKemPublicKey);
};

struct HybridEcMlKemPrivateKey {
  static Proto::HybridEcMlKemPrivateKey CreateWith(const std::optional<CryptoKey>& eccPrivateKey,
                                                   const std::optional<CryptoKey>& mlKemPrivateKey);
};

struct MlKemPublicKey {
  static Proto::MlKemPublicKey CreateWith(std::span<const uint8_t> publicBytes);
};

struct MlKemPrivateKey {
  static Proto::MlKemPrivateKey CreateWith(std::span<const uint8_t> privateBytes);
};

}  // namespace Records
}  // namespace Vorkel::Common::Proto
