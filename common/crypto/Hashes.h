#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Hashes.h"
#include "common/proto/Keys.h"

// Hashes and HMACs as records, and the text ids by which keys and relay tunnels are named.
namespace Vorkel::Common::Crypto::CryptoUtils {

// Closes the error text of an unsupported hash algorithm; the signature code's unsupported-type error shares
// it.
inline constexpr std::string_view kUnsupportedAlgorithmClosing = " is not supported.";

// A fresh digest context for SHA-256 (210), SHA3-256 (310) or SHA3-512 (320); any other value is an
// ArgumentError.
OpenSsl::DigestContext GetDigestImplementation(Proto::HashAlgo algo);
// The digest of the whole input; the context is finished and must not be reused.
Bytes GetHashBytes(std::span<const uint8_t> data, EVP_MD_CTX& digest);

Proto::CryptoHash GetHash(std::span<const uint8_t> data, Proto::HashAlgo algo = Proto::HASH_ALGO_SHA3X512);
Proto::CryptoHash GetHash(std::string_view byteString, Proto::HashAlgo algo = Proto::HASH_ALGO_SHA3X512);

// Data first, key second; the key is used as given (no derivation, any length).
Proto::CryptoHmac GetHmac(std::span<const uint8_t> data, std::span<const uint8_t> key,
                          Proto::HashAlgo algo = Proto::HASH_ALGO_SHA3X256);
Proto::CryptoHmac GetHmac(std::string_view byteString, std::span<const uint8_t> key,
                          Proto::HashAlgo algo = Proto::HASH_ALGO_SHA3X256);

Proto::HmacBytes GetHmacBytes(std::span<const uint8_t> data, std::span<const uint8_t> key,
                              Proto::HashAlgo algo);
Proto::HmacBytes GetHmacBytes(std::string_view byteString, std::span<const uint8_t> key,
                              Proto::HashAlgo algo);
Proto::HmacBytes GetHmacBytes(const google::protobuf::MessageLite& message, std::span<const uint8_t> key,
                              Proto::HashAlgo algo);

// True when the MAC recomputed with the record's algorithm equals the record as a record: a record that
// carries unknown fields never verifies. The MAC bytes are compared in constant time.
bool IsValidHmac(std::span<const uint8_t> data, std::span<const uint8_t> key, const Proto::CryptoHmac& hmac);
// An HmacBytes without its HMAC is an ArgumentNullError.
bool IsValidHmac(const Proto::HmacBytes& hmacBytes, std::span<const uint8_t> key);

// URL-safe base64 of the CryptoHash (SHA3-256) of the whole encoded key record: 52 characters ending in "==".
// Only public keys have ids; another key type is an ArgumentError.
std::string GetPubKeyHashId(const Proto::CryptoKey& key);
// The same form over any bytes; over a public key's encoding it equals that key's id.
std::string GetTunnelHashId(std::span<const uint8_t> bytes);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
