#pragma once

#include "common/crypto/KeyObjects.h"
#include "common/proto/Base64.h"

namespace Vorkel::Common::Crypto::OpenSsl {

// The SEC 1 ECDH primitive: the affine x-coordinate of d Q as an unsigned big-endian integer of exactly the
// field's length (leading zeros kept). Keys on different curves, or a product at infinity, are a
// CryptographicError. The point is trusted to be valid, as the EC key conversions make it.
Bytes DeriveEcdhSecret(const EcPrivateKeyParams& privateKey, const EcPublicKeyParams& peerPublicKey);

}  // namespace Vorkel::Common::Crypto::OpenSsl
