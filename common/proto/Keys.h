#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/proto/CanonicalKeys.h"
#include "common/proto/Keys.pb.h"
#include "common/proto/ProtoBase.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<CryptoKey> {
  static constexpr DataType value = DATA_TYPE_CRYPTO_KEY;
};

template <>
struct DataTypeOf<CryptoKeyPair> {
  static constexpr DataType value = DATA_TYPE_CRYPTO_KEY_PAIR;
};

namespace Records {

struct CryptoKey {
  static Proto::CryptoKey CreateWith(std::span<const uint8_t> keyBytes, KeyAlgo algo, KeyType type);
  static Proto::CryptoKey CreateWith(const google::protobuf::MessageLite& keyRecord, KeyAlgo algo,
                                     KeyType type);

  template <CanonicalKey T>
  static Proto::CryptoKey FromCanonicalKey(const T& key) {
    return CreateWith(key, CanonicalKeyTraits<T>::kKeyAlgo, CanonicalKeyTraits<T>::kKeyType);
  }

  // A symmetric AES key; the length is not checked here but where the key is used.
  static Proto::CryptoKey CreateAes(std::span<const uint8_t> keyBytes);

  // Parse first, then check the record's algorithm and type against the key's.
  static Proto::EccPublicKey ToEccPublicKey(const Proto::CryptoKey& key);
  static Proto::EccPrivateKey ToEccPrivateKey(const Proto::CryptoKey& key);

  // Check the key's algorithm and type first, then parse.
  static Proto::HybridEcMlKemPublicKey ToHybridEcMlKemPublicKey(const Proto::CryptoKey& key);
  static Proto::HybridEcMlKemPrivateKey ToHybridEcMlKemPrivateKey(const Proto::CryptoKey& key);

  // One line naming the key's size and algorithm; never the key bytes.
  static std::string Explain(const Proto::CryptoKey& key);
  // Ends the key description and the two signature descriptions alike.
  static constexpr std::string_view kExplainClosing = ".";
};

struct CryptoKeyPair {
  template <CanonicalKey TPublic, CanonicalKey TPrivate>
  static Proto::CryptoKeyPair Create(const TPublic& publicKey, const TPrivate& privateKey) {
    Proto::CryptoKeyPair pair;
    *pair.mutable_private_key() = CryptoKey::FromCanonicalKey(privateKey);
    *pair.mutable_public_key() = CryptoKey::FromCanonicalKey(publicKey);
    return pair;
  }

  static Proto::CryptoKeyPair Create(const Proto::EccKeyPair& eccPair);

  // The hybrid pair of an EC pair and an ML-KEM pair; the halves are taken as they are.
  static Proto::CryptoKeyPair CreateWith(const Proto::CryptoKeyPair& eccPair,
                                         const Proto::CryptoKeyPair& mlKemPair);

  static Proto::EccKeyPair ToEccKeyPair(const Proto::CryptoKeyPair& pair);
};

}  // namespace Records
}  // namespace Vorkel::Common::Proto
