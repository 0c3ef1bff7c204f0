#include "common/crypto/Signing.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/param_build.h>

#include "common/crypto/EccCurves.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/RandomValues.h"
#include "common/proto/CanonicalKeys.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using OpenSsl::BigNum;
using OpenSsl::Check;
using OpenSsl::PKey;

struct PKeyContextDeleter {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextDeleter>;

struct EcdsaSigDeleter {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
using EcdsaSig = std::unique_ptr<ECDSA_SIG, EcdsaSigDeleter>;

struct ParamBuildDeleter {
  void operator()(OSSL_PARAM_BLD* build) const { OSSL_PARAM_BLD_free(build); }
};
struct ParamsDeleter {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

BigNum UnsignedOf(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentError("An EC integer is too long.");
  BigNum number(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()), nullptr));
  if (!number) OpenSsl::ThrowError("reading an EC integer");
  return number;
}

bool InOrderRange(const BIGNUM& value, const EC_GROUP& curve) {
  return !BN_is_zero(&value) && !BN_is_negative(&value) && BN_cmp(&value, EC_GROUP_get0_order(&curve)) < 0;
}

Bytes CanonicalOf(const BIGNUM& value) {
  Bytes magnitude(static_cast<size_t>(BN_num_bytes(&value)));
  BN_bn2bin(&value, magnitude.data());
  return Proto::EcInteger::ToCanonical(magnitude);
}

// A key object of the library for one operation, built from the record's scalar or point; the curve goes by
// its name so that the library picks its fastest implementation for it.
PKey KeyObject(const EC_GROUP& curve, const BIGNUM* scalar, const EC_POINT* point) {
  const char* curveName = OBJ_nid2sn(EC_GROUP_get_curve_name(&curve));
  std::unique_ptr<OSSL_PARAM_BLD, ParamBuildDeleter> build(OSSL_PARAM_BLD_new());
  if (!build) OpenSsl::ThrowError("preparing key parameters");
  Check(OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0),
        "naming the curve");
  Bytes encodedPoint;
  if (scalar != nullptr) {
    Check(OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar), "passing the scalar");
  } else {
    const OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
    encodedPoint.resize(
        EC_POINT_point2oct(&curve, point, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, context.get()));
    if (encodedPoint.empty() ||
        EC_POINT_point2oct(&curve, point, POINT_CONVERSION_UNCOMPRESSED, encodedPoint.data(),
                           encodedPoint.size(), context.get()) != encodedPoint.size()) {
      OpenSsl::ThrowError("encoding the public point");
    }
    Check(OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, encodedPoint.data(),
                                           encodedPoint.size()),
          "passing the public point");
  }
  std::unique_ptr<OSSL_PARAM, ParamsDeleter> params(OSSL_PARAM_BLD_to_param(build.get()));
  if (!params) OpenSsl::ThrowError("preparing key parameters");
  PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!context) OpenSsl::ThrowError("making a key context");
  Check(EVP_PKEY_fromdata_init(context.get()), "preparing a key");
  EVP_PKEY* key = nullptr;
  Check(EVP_PKEY_fromdata(context.get(), &key, scalar != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()),
        "making a key");
  return PKey(key);
}

bool VerifyDigest(const EC_GROUP& curve, const EC_POINT& point, const BIGNUM& r, const BIGNUM& s,
                  std::span<const uint8_t> digest) {
  // Refused before the library sees them, whatever its own checks are.
  if (!InOrderRange(r, curve) || !InOrderRange(s, curve)) return false;
  EcdsaSig sig(ECDSA_SIG_new());
  BigNum rCopy(BN_dup(&r));
  BigNum sCopy(BN_dup(&s));
  if (!sig || !rCopy || !sCopy) OpenSsl::ThrowError("preparing a signature");
  Check(ECDSA_SIG_set0(sig.get(), rCopy.get(), sCopy.get()), "preparing a signature");
  rCopy.release();
  sCopy.release();
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLength <= 0) OpenSsl::ThrowError("encoding a signature");
  const std::unique_ptr<unsigned char, void (*)(void*)> derOwner(der, [](void* p) { OPENSSL_free(p); });

  const PKey key = KeyObject(curve, nullptr, &point);
  PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!context) OpenSsl::ThrowError("making a verification context");
  Check(EVP_PKEY_verify_init(context.get()), "preparing verification");
  const int status =
      EVP_PKEY_verify(context.get(), der, static_cast<size_t>(derLength), digest.data(), digest.size());
  if (status < 0) OpenSsl::ThrowError("verifying a signature");
  OpenSsl::TakeErrorText();
  return status == 1;
}

}  // namespace

Proto::HashSig Sign(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey) {
  const auto record = Proto::Records::EccPrivateKey::Create(privateKey);
  const EC_GROUP& curve = GetEccCurve(record.ecc_curve());
  const BigNum scalar = UnsignedOf(record.d());
  if (!InOrderRange(*scalar, curve))
    throw ArgumentError("The private scalar is not in the range 1 .. n - 1.");
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);

  const Proto::CryptoHash hash = GetHash(data);
  const std::string signedBytes = Proto::ProtoBase::GetByteString(hash);

  const PKey key = KeyObject(curve, scalar.get(), nullptr);
  PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!context) OpenSsl::ThrowError("making a signing context");
  Check(EVP_PKEY_sign_init(context.get()), "preparing to sign");
  const auto* message = reinterpret_cast<const unsigned char*>(signedBytes.data());
  size_t derLength = 0;
  Check(EVP_PKEY_sign(context.get(), nullptr, &derLength, message, signedBytes.size()), "sizing a signature");
  Bytes der(derLength);
  Check(EVP_PKEY_sign(context.get(), der.data(), &derLength, message, signedBytes.size()), "signing");
  const unsigned char* derCursor = der.data();
  EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &derCursor, static_cast<long>(derLength)));
  if (!sig) OpenSsl::ThrowError("reading the signature");

  Proto::SigEcDsa ecDsa;
  ecDsa.set_r(std::string(AsStringView(CanonicalOf(*ECDSA_SIG_get0_r(sig.get())))));
  ecDsa.set_s(std::string(AsStringView(CanonicalOf(*ECDSA_SIG_get0_s(sig.get())))));
  Proto::CryptoSig cryptoSig;
  cryptoSig.set_sig_type(Proto::SIG_TYPE_EC_DSA);
  cryptoSig.set_sig_bytes(Proto::ProtoBase::GetByteString(ecDsa));
  return Proto::Records::HashSig::CreateWith(hash, cryptoSig);
}

Proto::HashSig Sign(std::string_view byteString, const Proto::CryptoKey& privateKey) {
  return Sign(AsBytes(byteString), privateKey);
}

Proto::SignedBytes SignBytes(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey) {
  Proto::SignedBytes signedBytes;
  *signedBytes.mutable_sig() = Sign(data, privateKey);
  signedBytes.set_bytes(std::string(AsStringView(data)));
  return signedBytes;
}

Proto::SignedBytes SignBytes(std::string_view byteString, const Proto::CryptoKey& privateKey) {
  return SignBytes(AsBytes(byteString), privateKey);
}

bool VerifyHashSig(std::span<const uint8_t> data, const Proto::HashSig& hashSig,
                   const Proto::CryptoKey& publicKey) {
  const auto record = Proto::Records::EccPublicKey::Create(publicKey);
  const EC_GROUP& curve = GetEccCurve(record.ecc_curve());
  const OpenSsl::EcPoint point = GetPubKeyPoint(record, curve);
  if (EC_POINT_is_at_infinity(&curve, point.get()) == 1) {
    throw ArgumentError("The public key is the point at infinity.");
  }
  if (!hashSig.has_sig()) throw ApplicationError("The signature record carries no signature.");
  if (hashSig.sig().sig_type() != Proto::SIG_TYPE_EC_DSA) {
    throw ApplicationError("The signature type " + Proto::EnumText(hashSig.sig().sig_type()) +
                           std::string(kUnsupportedAlgorithmClosing));
  }
  const auto ecDsa = Proto::CreateFromByteString<Proto::SigEcDsa>(hashSig.sig().sig_bytes());
  const auto hash = Proto::CreateFromByteString<Proto::CryptoHash>(hashSig.crypto_hash_bytes());
  if (!VerifyHash(data, hash)) return false;
  return VerifyDigest(curve, *point, *UnsignedOf(ecDsa.r()), *UnsignedOf(ecDsa.s()),
                      AsBytes(hashSig.crypto_hash_bytes()));
}

bool VerifyHashSig(std::string_view byteString, const Proto::HashSig& hashSig,
                   const Proto::CryptoKey& publicKey) {
  return VerifyHashSig(AsBytes(byteString), hashSig, publicKey);
}

bool VerifyHash(std::span<const uint8_t> data, const Proto::CryptoHash& hash) {
  return Proto::Records::CryptoHash::IsEqualHash(GetHash(data, hash.hash_algo()), hash);
}

bool VerifyHash(std::string_view byteString, const Proto::CryptoHash& hash) {
  return VerifyHash(AsBytes(byteString), hash);
}

bool VerifyEcDsa(std::string_view text, const BIGNUM& r, const BIGNUM& s,
                 const EcPrivateKeyParams& privateKey) {
  const EC_GROUP& curve = *privateKey.curve;
  const OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
  OpenSsl::EcPoint point(EC_POINT_new(&curve));
  if (!point) OpenSsl::ThrowError("making a point");
  Check(EC_POINT_mul(&curve, point.get(), privateKey.scalar.get(), nullptr, nullptr, context.get()),
        "computing the public point");
  return VerifyDigest(curve, *point, r, s, GetBytesFromUtfString(text));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
