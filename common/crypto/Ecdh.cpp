#include "common/crypto/Ecdh.h"

#include <new>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::OpenSsl {

// The library's own ECDH does the same multiplication on its key objects; working on the point and scalar
// directly spares building those objects (and the curve with them) twice for every message.
Bytes DeriveEcdhSecret(const EcPrivateKeyParams& privateKey, const EcPublicKeyParams& peerPublicKey) {
  const EC_GROUP* curve = privateKey.curve;
  // A secure context clears the intermediates of the multiplication by the private scalar when it goes.
  BigNumContext context(BN_CTX_secure_new());
  if (!context) throw std::bad_alloc();
  if (EC_GROUP_cmp(curve, peerPublicKey.curve, context.get()) != 0) {
    throw CryptographicError("The key agreement needs two keys on the same curve.");
  }
  EcPoint product(EC_POINT_new(curve));
  if (!product) ThrowError("making a point");
  // The scalar carries the constant-time flag: one multiplication in constant time, as ECDH does.
  Check(EC_POINT_mul(curve, product.get(), nullptr, peerPublicKey.point.get(), privateKey.scalar.get(),
                     context.get()),
        "multiplying the peer's point");
  if (EC_POINT_is_at_infinity(curve, product.get()) == 1) {
    throw CryptographicError("The key agreement gave the point at infinity.");
  }
  BigNum x = NewBigNum();
  Check(EC_POINT_get_affine_coordinates(curve, product.get(), x.get(), nullptr, context.get()),
        "normalising the shared point");
  Bytes secret((static_cast<size_t>(EC_GROUP_get_degree(curve)) + 7) / 8);
  if (BN_bn2binpad(x.get(), secret.data(), static_cast<int>(secret.size())) < 0) {
    ThrowError("writing the shared secret");
  }
  return secret;
}

}  // namespace Vorkel::Common::Crypto::OpenSsl
