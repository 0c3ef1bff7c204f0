#pragma once

#include <string_view>

#include "common/crypto/KeyObjects.h"
#include "common/proto/CanonicalKeys.h"
#include "common/proto/Keys.h"

// Key records turned into the cryptography library's key objects, validated on the way: whatever comes from
// outside (the phone, files) is checked here before any key operation sees it.
namespace Vorkel::Common::Crypto::Extensions {

// Parses the key bytes as an EccPublicKey without looking at the key's algorithm or type, then converts it.
EcPublicKeyParams AsEcPublicKeyParams(const Proto::CryptoKey& key);
// The point must have coordinates below the field prime and lie on the record's curve (SEC 1 public-key
// validation; P-256 has cofactor 1, so every such point has order n): ArgumentError otherwise. A curve
// value without a curve is an ArgumentNullError.
EcPublicKeyParams AsEcPublicKeyParams(const Proto::EccPublicKey& key);

// Parses the key bytes as an EccPrivateKey without looking at the key's algorithm or type, then converts it.
EcPrivateKeyParams AsEcPrivateKeyParams(const Proto::CryptoKey& key);
// D is read as a signed two's-complement integer (AsBigInteger) and must lie in 1 .. n - 1: ArgumentError
// otherwise, so a D written as 32 unsigned bytes with the top bit set reads as negative and is refused.
EcPrivateKeyParams AsEcPrivateKeyParams(const Proto::EccPrivateKey& key);

// The key type is checked first (3 for public, 2 for private), then the algorithm (4), then the length
// (1,184 or 2,400 bytes): each failure is an ArgumentError naming the value found.
MlKemPublicKeyParams AsMlKemPublicKeyParams(const Proto::CryptoKey& key);
MlKemPrivateKeyParams AsMlKemPrivateKeyParams(const Proto::CryptoKey& key);

// Big-endian two's complement: a first byte of 0x80 or more gives a negative number. Empty bytes are no
// number and an ArgumentError.
OpenSsl::BigNum AsBigInteger(std::string_view byteString);

}  // namespace Vorkel::Common::Crypto::Extensions
