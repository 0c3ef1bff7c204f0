#pragma once

#include <span>
#include <string_view>

#include "common/proto/CanonicalKeys.h"
#include "common/proto/Keys.h"

// Keys made as records: symmetric, P-256, ML-KEM-768 and the hybrid of the last two, and EC keys derived
// from a password.
namespace Vorkel::Common::Crypto::CryptoUtils {

// 32 random bytes as an AES key; the key type is left unset (the symmetric operations look only at the
// length).
Proto::CryptoKey GetRandomSymKey();

// As many random bytes as the curve's order n has, reduced modulo n; n lies so close to a power of two that
// the reduction's bias is about 2^-32 for P-256 and far less for the other curve. A zero scalar is an
// ApplicationError, not a second draw.
Proto::EccPrivateKey GetRandomEccPrivateKey(Proto::EccCurve curve);

// Q = d G, with D read as an unsigned magnitude. d >= n is an ApplicationError, d = 0 (an empty D too) an
// ArgumentError.
Proto::EccPublicKey CalculateEccPublicKey(const Proto::EccPrivateKey& privateKey);

Proto::EccKeyPair GetRandomEccKeyPair(Proto::EccCurve curve = Proto::ECC_CURVE_P256);
// GetRandomEccKeyPair over bytes the caller drew, so that a key made elsewhere from the same draw can be
// reproduced.
Proto::EccKeyPair EccKeyPairFromDrawnBytes(std::span<const uint8_t> drawn, Proto::EccCurve curve);
// The library's own key generator (scalar uniform in 1 .. n - 1); always P-256, whatever curve is asked for.
Proto::EccKeyPair GetRandomEccKeyPair_Proper(Proto::EccCurve ignoredCurve);

// The FIPS 203 encoding of both halves: the 2,400-byte decapsulation key (not its seed) and the 1,184-byte
// encapsulation key.
Proto::CryptoKeyPair GetRandomMlKemKeyPair();

// A P-256 pair of algorithm 1, or with `hybrid` a pair of algorithm 5 whose records hold a fresh P-256 pair
// and a fresh ML-KEM-768 pair.
Proto::CryptoKeyPair GetRandomAsymCryptoKeyPair(bool hybrid);

// Argon2i (the legacy variant) over the password's UTF-8 bytes: 3 passes, 8,192 KiB, 2 lanes, the legacy
// associated data, as many bytes as n has, reduced modulo n. The salt is standard base64 (FormatError
// otherwise). The same inputs always give the same key.
Proto::EccPrivateKey DeriveEccPrivateKey(std::string_view password, std::string_view saltBase64,
                                         Proto::EccCurve curve);
// An unknown curve fails before the costly derivation.
Proto::EccKeyPair DeriveEccKeyPair(std::string_view password, std::string_view saltBase64,
                                   Proto::EccCurve curve);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
