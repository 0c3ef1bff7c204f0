/*
 * Computes digests and HMACs with the algorithm a record value names, and returns them in records
 * made with that same value. DigestOf is the single place that maps the value, so hashes and HMACs
 * accept the same three algorithms and refuse others alike. Overloads for text and messages turn
 * their input into bytes and use the same computation. Checking an HMAC computes it again and
 * compares, and a key id is the text form of a hash with a fixed algorithm.
 */
#include "common/crypto/Hashes.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// The returned digest belongs to the library and is not to be freed.
const EVP_MD* DigestOf(Proto::HashAlgo algo) {
  switch (algo) {
    case Proto::HASH_ALGO_SHA256:
      return EVP_sha256();
    case Proto::HASH_ALGO_SHA3X256:
      return EVP_sha3_256();
    case Proto::HASH_ALGO_SHA3X512:
      return EVP_sha3_512();
    default:
      throw ArgumentError("The hash algorithm " + Proto::EnumText(algo) +
                          std::string(kUnsupportedAlgorithmClosing));
  }
}

}  // namespace

// The context is started and ready for data. GetHashBytes finishes it, after which it must be
// started again before it can hash anything else.
OpenSsl::DigestContext GetDigestImplementation(Proto::HashAlgo algo) {
  const EVP_MD* digest = DigestOf(algo);
  OpenSsl::DigestContext context = OpenSsl::NewDigestContext();
  OpenSsl::Check(EVP_DigestInit_ex(context.get(), digest, nullptr), "starting a digest");
  return context;
}

// Finishes the hash of the data and of whatever the context was fed before, so a caller that wants
// the hash of the data alone passes a newly started context. The data may go in piece by piece
// because the cuts do not change the result; empty data skips the loop and gives the digest of
// what came before.
Bytes GetHashBytes(std::span<const uint8_t> data, EVP_MD_CTX& digest) {
  for (size_t offset = 0; offset < data.size(); offset += OpenSsl::kMaxChunk) {
    auto chunk = data.subspan(offset, std::min(OpenSsl::kMaxChunk, data.size() - offset));
    OpenSsl::Check(EVP_DigestUpdate(&digest, chunk.data(), chunk.size()), "hashing");
  }
  Bytes out(static_cast<size_t>(EVP_MD_CTX_get_size(&digest)));
  unsigned int written = 0;
  OpenSsl::Check(EVP_DigestFinal_ex(&digest, out.data(), &written), "finishing a digest");
  out.resize(written);
  return out;
}

Proto::CryptoHash GetHash(std::span<const uint8_t> data, Proto::HashAlgo algo) {
  OpenSsl::DigestContext digest = GetDigestImplementation(algo);
  return Proto::Records::CryptoHash::CreateHash(GetHashBytes(data, *digest), algo);
}

Proto::CryptoHash GetHash(std::string_view byteString, Proto::HashAlgo algo) {
  return GetHash(AsBytes(byteString), algo);
}

Proto::CryptoHmac GetHmac(std::span<const uint8_t> data, std::span<const uint8_t> key, Proto::HashAlgo algo) {
  const EVP_MD* digest = DigestOf(algo);
  // The one-call HMAC treats a null key pointer as "no key given"; an empty key must still be a key.
  static const uint8_t kNoKeyBytes = 0;
  const uint8_t* keyData = key.empty() ? &kNoKeyBytes : key.data();
  // The library takes the key's length as an int, so a longer key would not survive the cast
  // below.
  if (key.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentError("The HMAC key is too long.");
  // Room for the library's largest digest, cut afterwards to the length written: 32 bytes for the
  // two 256-bit algorithms and 64 for SHA3-512.
  Bytes mac(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (HMAC(digest, keyData, static_cast<int>(key.size()), data.data(), data.size(), mac.data(), &length) ==
      nullptr) {
    OpenSsl::ThrowError("computing an HMAC");
  }
  mac.resize(length);
  return Proto::Records::CryptoHmac::CreateHmac(mac, algo);
}

Proto::CryptoHmac GetHmac(std::string_view byteString, std::span<const uint8_t> key, Proto::HashAlgo algo) {
  return GetHmac(AsBytes(byteString), key, algo);
}

Proto::HmacBytes GetHmacBytes(std::span<const uint8_t> data, std::span<const uint8_t> key,
                              Proto::HashAlgo algo) {
  Proto::HmacBytes record;
  *record.mutable_hmac() = GetHmac(data, key, algo);
  record.set_bytes(std::string(AsStringView(data)));
  return record;
}

Proto::HmacBytes GetHmacBytes(std::string_view byteString, std::span<const uint8_t> key,
                              Proto::HashAlgo algo) {
  return GetHmacBytes(AsBytes(byteString), key, algo);
}

Proto::HmacBytes GetHmacBytes(const google::protobuf::MessageLite& message, std::span<const uint8_t> key,
                              Proto::HashAlgo algo) {
  Proto::HmacBytes record;
  // The message is turned into bytes once and the HMAC is computed over the stored bytes, so a
  // later check does not depend on the message giving the same bytes again.
  record.set_bytes(Proto::ProtoBase::GetByteString(message));
  *record.mutable_hmac() = GetHmac(record.bytes(), key, algo);
  return record;
}

bool IsValidHmac(std::span<const uint8_t> data, std::span<const uint8_t> key, const Proto::CryptoHmac& hmac) {
  // The given record chooses the algorithm, so one that is not supported ends in an ArgumentError
  // here and not in a false result.
  const Proto::CryptoHmac expected = GetHmac(data, key, hmac.hash_algo());
  // A record with fields this code does not know is refused even when its HMAC bytes match.
  if (!hmac.GetReflection()->GetUnknownFields(hmac).empty()) return false;
  const std::string& given = hmac.hmac_bytes();
  const std::string& computed = expected.hmac_bytes();
  // The sizes must be equal first, as the comparison reads that many bytes from both. It takes the
  // same time wherever the bytes differ, so the duration does not tell how much of a guess was
  // right.
  return given.size() == computed.size() &&
         CRYPTO_memcmp(given.data(), computed.data(), computed.size()) == 0;
}

bool IsValidHmac(const Proto::HmacBytes& hmacBytes, std::span<const uint8_t> key) {
  // Bytes without an HMAC are an error of their own, kept apart from an HMAC that does not match.
  if (!hmacBytes.has_hmac()) throw ArgumentNullError("The authenticated bytes carry no HMAC to check.");
  return IsValidHmac(AsBytes(hmacBytes.bytes()), key, hmacBytes.hmac());
}

std::string GetPubKeyHashId(const Proto::CryptoKey& key) {
  if (key.key_type() != Proto::KEY_TYPE_PUBLIC) {
    throw ArgumentError("Only a public key has a key id; this key's type is " +
                        Proto::EnumText(key.key_type()) + ".");
  }
  // The whole key record is hashed, not just its key material, so a change to another field of it
  // also changes the id.
  return GetTunnelHashId(Proto::ProtoBase::GetByteArray(key));
}

// The algorithm is fixed here and not chosen by the caller, so equal bytes give equal ids. Another
// algorithm would change the ids of all existing keys.
std::string GetTunnelHashId(std::span<const uint8_t> bytes) {
  return Proto::ProtoBase::GetBase64Safe(GetHash(bytes, Proto::HASH_ALGO_SHA3X256));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
