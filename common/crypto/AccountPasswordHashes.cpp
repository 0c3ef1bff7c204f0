/*
 * Joins two byte sequences, hashes them with SHA3-256 and returns the whole digest or its first
 * two bytes.
 */
#include "common/crypto/AccountPasswordHashes.h"

#include "common/crypto/Hashes.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/StringExtensions.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

Bytes GetUsernamePasswordHashHash(std::string_view userName, std::span<const uint8_t> passwordHash) {
  // Trimming and lower-casing make differently typed forms of a name hash alike. If no name comes
  // back, empty text is used and the digest covers the password hash alone.
  Bytes input = GetBytesFromUtfString(Extensions::StringExtensions::TrimToLower(userName).value_or(""));
  input.insert(input.end(), passwordHash.begin(), passwordHash.end());
  const auto hash = GetHash(input, Proto::HASH_ALGO_SHA3X256);
  return Bytes(hash.hash_bytes().begin(), hash.hash_bytes().end());
}

Bytes GetPasswordHashPartial(std::span<const uint8_t> first, std::span<const uint8_t> second, int32_t bits) {
  // The order counts: swapping first and second generally gives another digest.
  Bytes joined(first.begin(), first.end());
  joined.insert(joined.end(), second.begin(), second.end());
  const auto hash = GetHash(joined, Proto::HASH_ALGO_SHA3X256);
  if (bits != 16) {
    throw ApplicationError("A partial password hash of " + std::to_string(bits) +
                           " bits is not offered; only 16 bits are.");
  }
  // Two bytes are the 16 bits admitted by the check above.
  return Bytes(hash.hash_bytes().begin(), hash.hash_bytes().begin() + 2);
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
