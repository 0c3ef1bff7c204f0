/*
 * Builds records that pair a digest or MAC with the algorithm it was made with, and compares and
 * describes such records. The SHA3 helpers go through the general create functions, which copy the
 * bytes in, so a record does not depend on the caller's buffer afterwards. The length is not
 * compared with the algorithm, so callers must pass matching values.
 */
#include "common/proto/Hashes.h"

namespace Vorkel::Common::Proto::Records {
namespace {

const std::string kExplainMiddle = " bytes, algorithm ";

}  // namespace

Proto::CryptoHash CryptoHash::CreateHash(std::span<const uint8_t> digest, HashAlgo algo) {
  Proto::CryptoHash hash;
  hash.set_hash_algo(algo);
  hash.set_hash_bytes(std::string(AsStringView(digest)));
  return hash;
}

Proto::CryptoHash CryptoHash::CreateSha3x512(std::span<const uint8_t> digest) {
  return CreateHash(digest, HASH_ALGO_SHA3X512);
}

Proto::CryptoHash CryptoHash::CreateSha3x256(std::span<const uint8_t> digest) {
  return CreateHash(digest, HASH_ALGO_SHA3X256);
}

bool CryptoHash::IsEqualHash(const Proto::CryptoHash& a, const Proto::CryptoHash& b) {
  // Equal bytes under different algorithms do not match, while two records with nothing set do.
  return a.hash_algo() == b.hash_algo() && a.hash_bytes() == b.hash_bytes();
}

std::string CryptoHash::Explain(const Proto::CryptoHash& hash) {
  // Gives the digest's length in bytes, not the digest itself.
  return "Hash of " + std::to_string(hash.hash_bytes().size()) + kExplainMiddle + EnumText(hash.hash_algo());
}

Proto::CryptoHmac CryptoHmac::CreateHmac(std::span<const uint8_t> mac, HashAlgo algo) {
  Proto::CryptoHmac hmac;
  hmac.set_hash_algo(algo);
  hmac.set_hmac_bytes(std::string(AsStringView(mac)));
  return hmac;
}

Proto::CryptoHmac CryptoHmac::CreateSha3x512(std::span<const uint8_t> mac) {
  return CreateHmac(mac, HASH_ALGO_SHA3X512);
}

Proto::CryptoHmac CryptoHmac::CreateSha3x256(std::span<const uint8_t> mac) {
  return CreateHmac(mac, HASH_ALGO_SHA3X256);
}

bool CryptoHmac::IsEqualHash(const Proto::CryptoHmac& a, const Proto::CryptoHmac& b) {
  return a.hash_algo() == b.hash_algo() && a.hmac_bytes() == b.hmac_bytes();
}

std::string CryptoHmac::Explain(const Proto::CryptoHmac& hmac) {
  return "HMAC of " + std::to_string(hmac.hmac_bytes().size()) + kExplainMiddle + EnumText(hmac.hash_algo());
}

}  // namespace Vorkel::Common::Proto::Records
