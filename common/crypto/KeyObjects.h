#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <memory>

#include "common/crypto/mlkem/MlKem768.h"

// The cryptography library's key objects that key records turn into, owned by the caller.
namespace Vorkel::Common::Crypto::OpenSsl {

struct PKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

struct EcGroupDeleter {
  void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
// A curve's domain parameters: field and equation, base point G, order n and cofactor h.
using EcGroup = std::unique_ptr<EC_GROUP, EcGroupDeleter>;

// Cleared on release, since a point may be an ECDH shared point.
struct EcPointDeleter {
  void operator()(EC_POINT* point) const { EC_POINT_clear_free(point); }
};
using EcPoint = std::unique_ptr<EC_POINT, EcPointDeleter>;

// Cleared on release, since most big integers here are private scalars.
struct BigNumDeleter {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using BigNum = std::unique_ptr<BIGNUM, BigNumDeleter>;

struct BigNumContextDeleter {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using BigNumContext = std::unique_ptr<BN_CTX, BigNumContextDeleter>;

BigNum NewBigNum();
BigNumContext NewBigNumContext();

}  // namespace Vorkel::Common::Crypto::OpenSsl

namespace Vorkel::Common::Crypto {

// A validated public point with its curve. The curve is the process-wide one of GetEccCurve.
struct EcPublicKeyParams {
  const EC_GROUP* curve = nullptr;
  OpenSsl::EcPoint point;
};

// A private scalar in 1 .. n - 1 with its curve, marked for constant-time use.
struct EcPrivateKeyParams {
  const EC_GROUP* curve = nullptr;
  OpenSsl::BigNum scalar;
};

// An ML-KEM-768 encapsulation key of the right length; its modulus check (FIPS 203, 7.2) runs at
// encapsulation.
struct MlKemPublicKeyParams {
  MlKem::EncapsulationKey encapsulationKey;
};

// An ML-KEM-768 decapsulation key of the right length; its hash check (FIPS 203, 7.3) runs at decapsulation.
struct MlKemPrivateKeyParams {
  MlKemPrivateKeyParams() = default;
  // A move leaves no second copy of the key behind.
  MlKemPrivateKeyParams(MlKemPrivateKeyParams&& other) noexcept : decapsulationKey(other.decapsulationKey) {
    OPENSSL_cleanse(other.decapsulationKey.data(), other.decapsulationKey.size());
  }
  MlKemPrivateKeyParams(const MlKemPrivateKeyParams&) = delete;
  MlKemPrivateKeyParams& operator=(const MlKemPrivateKeyParams&) = delete;
  MlKemPrivateKeyParams& operator=(MlKemPrivateKeyParams&&) = delete;
  ~MlKemPrivateKeyParams() { OPENSSL_cleanse(decapsulationKey.data(), decapsulationKey.size()); }

  MlKem::DecapsulationKey decapsulationKey;
};

}  // namespace Vorkel::Common::Crypto
