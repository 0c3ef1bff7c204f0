#pragma once

#include <span>
#include <string>

#include "common/proto/Hashes.pb.h"
#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Proto {

template <>
struct DataTypeOf<CryptoHash> {
  static constexpr DataType value = DATA_TYPE_CRYPTO_HASH;
};

template <>
struct DataTypeOf<CryptoHmac> {
  static constexpr DataType value = DATA_TYPE_CRYPTO_HMAC;
};

namespace Records {

// These label digests that were already computed; they do not hash.
struct CryptoHash {
  static Proto::CryptoHash CreateHash(std::span<const uint8_t> digest, HashAlgo algo);
  static Proto::CryptoHash CreateSha3x512(std::span<const uint8_t> digest);
  static Proto::CryptoHash CreateSha3x256(std::span<const uint8_t> digest);
  // Same algorithm and bytes; unlike record equality, unknown fields are ignored.
  static bool IsEqualHash(const Proto::CryptoHash& a, const Proto::CryptoHash& b);
  static std::string Explain(const Proto::CryptoHash& hash);
};

struct CryptoHmac {
  static Proto::CryptoHmac CreateHmac(std::span<const uint8_t> mac, HashAlgo algo);
  static Proto::CryptoHmac CreateSha3x512(std::span<const uint8_t> mac);
  static Proto::CryptoHmac CreateSha3x256(std::span<const uint8_t> mac);
  static bool IsEqualHash(const Proto::CryptoHmac& a, const Proto::CryptoHmac& b);
  static std::string Explain(const Proto::CryptoHmac& hmac);
};

}  // namespace Records
}  // namespace Vorkel::Common::Proto
