#pragma once

#include <openssl/bn.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "common/crypto/KeyObjects.h"
#include "common/proto/Keys.h"
#include "common/proto/Signatures.h"

// ECDSA signatures over a SHA3-512 hash record of the data. The encoded hash record itself (69 bytes) stands
// in the place of the message hash, so only its leftmost bits, as many as the curve's order has, enter the
// signature; on P-256 those are its first 32 bytes. The nonce is random, so two signatures of the same data
// differ; s is not normalised.
namespace Vorkel::Common::Crypto::CryptoUtils {

// The key's bytes are read as an EccPrivateKey whatever its algorithm and type say (ParseError when they are
// not one). A scalar outside 1 .. n - 1 is an ArgumentError, a curve value without a curve an
// ArgumentNullError.
Proto::HashSig Sign(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey);
Proto::HashSig Sign(std::string_view byteString, const Proto::CryptoKey& privateKey);

Proto::SignedBytes SignBytes(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey);
Proto::SignedBytes SignBytes(std::string_view byteString, const Proto::CryptoKey& privateKey);

// False when the carried hash record does not match the data (hashed again with the algorithm it names) or
// when the ECDSA check fails, r and s out of range included. Raised instead: a key that is not a valid point
// of its curve (ArgumentError), a missing signature or a type other than ECDSA (ApplicationError), records
// that do not decode (ParseError) and a hash algorithm without an implementation (ArgumentError).
bool VerifyHashSig(std::span<const uint8_t> data, const Proto::HashSig& hashSig,
                   const Proto::CryptoKey& publicKey);
bool VerifyHashSig(std::string_view byteString, const Proto::HashSig& hashSig,
                   const Proto::CryptoKey& publicKey);

// The data hashed with the record's algorithm and compared by algorithm and bytes; unknown fields ignored.
bool VerifyHash(std::span<const uint8_t> data, const Proto::CryptoHash& hash);
bool VerifyHash(std::string_view byteString, const Proto::CryptoHash& hash);

// Whether (r, s) is an ECDSA signature of the text's UTF-8 bytes, taken as the message hash with the
// leftmost- bits rule, by the public key that belongs to the given private scalar (computed here as d G).
bool VerifyEcDsa(std::string_view text, const BIGNUM& r, const BIGNUM& s,
                 const EcPrivateKeyParams& privateKey);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
