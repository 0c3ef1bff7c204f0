#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/crypto/KeyObjects.h"
#include "common/proto/CanonicalKeys.h"

// The curves behind EccCurve values, the public point of a key record, and a diagnostic print of two big
// integers.
namespace Vorkel::Common::Crypto::CryptoUtils {

// The name under which the cryptography library knows the SEC 2 curve: secp256r1 for 1 (which the library
// calls prime256v1) and secp384r1 for 2; none for any other value.
std::optional<std::string> GetSecCurveName(Proto::EccCurve curve);

// The curve's domain parameters, made once per process and only read after that, so that no key operation
// pays for setting them up again; safe to share between threads. A value without a curve is an
// ArgumentNullError.
const EC_GROUP& GetEccCurve(Proto::EccCurve curve);

// The point (XQ, YQ), both read as unsigned magnitudes. The library refuses to make a point that is off the
// curve, so this already validates: a coordinate not below the field prime or a point off the curve is an
// ArgumentError.
OpenSsl::EcPoint GetPubKeyPoint(const Proto::EccPublicKey& key, const EC_GROUP& curve);

// Writes to standard output, for debugging by hand: how a compares with b, their signs and their bit lengths
// (bits of the minimal two's-complement form without the sign bit), followed by an empty line.
void DebugCompare(const BIGNUM& a, const BIGNUM& b, std::string_view nameOfA, std::string_view nameOfB);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
