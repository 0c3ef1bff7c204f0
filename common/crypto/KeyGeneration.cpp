/*
 * Makes key records: random symmetric keys, EC, ML-KEM-768 and hybrid pairs, and EC keys derived
 * from a password. Apart from the library's own generator, the EC paths meet in
 * ReduceToPrivateKey, which turns drawn or derived bytes into a scalar modulo the curve's order;
 * CalculateEccPublicKey then computes the public half from that record. EC integers pass through
 * CanonicalInteger, so the new records hold minimal two's-complement forms.
 */
#include "common/crypto/KeyGeneration.h"

#include <openssl/core_names.h>

#include "common/crypto/EccCurves.h"
#include "common/crypto/KeyObjects.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/mlkem/MlKem768.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

constexpr int kSymKeyLength = 32;
// These three values feed Argon2, so changing one of them would make the same password and salt
// lead to a different key.
constexpr int64_t kDerivationPasses = 3;
constexpr uint64_t kDerivationMemoryKiB = 8192;
constexpr int64_t kDerivationLanes = 2;

size_t OrderLength(const EC_GROUP& curve) {
  return static_cast<size_t>(BN_num_bytes(EC_GROUP_get0_order(&curve)));
}

size_t FieldLength(const EC_GROUP& curve) {
  // Rounds bits up to whole bytes: a 256-bit field gives 263 / 8 = 32, and a 521-bit one would
  // give 528 / 8 = 66.
  return (static_cast<size_t>(EC_GROUP_get_degree(&curve)) + 7) / 8;
}

// The minimal two's-complement form of a non-negative big integer.
Bytes CanonicalInteger(const BIGNUM& number, size_t width) {
  Bytes fixed(width);
  // BN_bn2binpad fails when the number needs more than width bytes, so callers pass the order's
  // length for scalars and the field's length for coordinates.
  if (BN_bn2binpad(&number, fixed.data(), static_cast<int>(width)) < 0)
    OpenSsl::ThrowError("writing an integer");
  // With a width of 32 the result has 33 bytes when the top bit is set, so that it does not read
  // as negative, and fewer than 32 when the number starts with surplus zeros.
  Bytes canonical = Proto::EcInteger::ToCanonical(fixed);
  // The number may be a private scalar, so the fixed-width copy is wiped as soon as the minimal
  // form exists.
  OpenSsl::Wipe(fixed);
  return canonical;
}

std::string ByteString(const Bytes& bytes) { return std::string(AsStringView(bytes)); }

// Reads the bytes as an unsigned big-endian number and reduces it modulo n. With 32 bytes on
// P-256, a number below n stays as it is and a larger one loses n once, since 2^256 is less than
// 2n.
Proto::EccPrivateKey ReduceToPrivateKey(std::span<const uint8_t> drawn, const EC_GROUP& curve,
                                        Proto::EccCurve curveValue) {
  // BN_bin2bn takes its length as an int, so a longer span would not survive the cast below.
  if (drawn.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentError("Too many bytes for a scalar.");
  OpenSsl::BigNum scalar(BN_secure_new());
  if (!scalar) throw std::bad_alloc();
  // The flag makes OpenSSL choose its constant-time paths where it has them, so it is set before
  // the scalar enters any arithmetic.
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
  if (!BN_bin2bn(drawn.data(), static_cast<int>(drawn.size()), scalar.get())) {
    OpenSsl::ThrowError("reading the drawn bytes");
  }
  OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
  // BN_nnmod gives a result in 0 .. n - 1, so zero is the only value left to refuse.
  OpenSsl::Check(BN_nnmod(scalar.get(), scalar.get(), EC_GROUP_get0_order(&curve), context.get()),
                 "reducing the scalar");
  if (BN_is_zero(scalar.get())) throw ApplicationError("The scalar drawn for the EC private key is zero.");

  Bytes d = CanonicalInteger(*scalar, OrderLength(curve));
  // Declared after d and therefore destroyed before it, while the buffer still exists.
  OpenSsl::WipeOnExit wipe(d);
  Proto::EccPrivateKey key;
  key.set_d(ByteString(d));
  key.set_ecc_curve(curveValue);
  return key;
}

// With value null on entry, EVP_PKEY_get_bn_param allocates the number, and the returned BigNum
// takes over freeing it.
OpenSsl::BigNum BigNumParam(const EVP_PKEY& key, const char* name) {
  BIGNUM* value = nullptr;
  OpenSsl::Check(EVP_PKEY_get_bn_param(&key, name, &value), "reading a generated key");
  return OpenSsl::BigNum(value);
}

}  // namespace

Proto::CryptoKey GetRandomSymKey() {
  Bytes keyBytes = GetRandomBytes(kSymKeyLength);
  OpenSsl::WipeOnExit wipe(keyBytes);
  Proto::CryptoKey key;
  key.set_key_algo(Proto::KEY_ALGO_AES);
  key.set_key_bytes(ByteString(keyBytes));
  return key;
}

Proto::EccPrivateKey GetRandomEccPrivateKey(Proto::EccCurve curve) {
  const EC_GROUP& group = GetEccCurve(curve);
  Bytes drawn = GetRandomBytes(static_cast<int>(OrderLength(group)));
  OpenSsl::WipeOnExit wipe(drawn);
  return ReduceToPrivateKey(drawn, group, curve);
}

Proto::EccPublicKey CalculateEccPublicKey(const Proto::EccPrivateKey& privateKey) {
  Proto::EccPublicKey publicKey;
  publicKey.set_ecc_curve(privateKey.ecc_curve());
  // The curve is looked up before the scalar is examined, so an entirely empty record fails for
  // its curve and not for a zero scalar.
  const EC_GROUP& curve = GetEccCurve(privateKey.ecc_curve());
  if (privateKey.d().size() > static_cast<size_t>(INT32_MAX)) throw ArgumentError("The scalar is too long.");

  OpenSsl::BigNum scalar(BN_secure_new());
  if (!scalar) throw std::bad_alloc();
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
  // Read as unsigned, a leading zero byte changes nothing: the 33-byte canonical form and the bare
  // 32 bytes give the same number.
  const auto d = AsBytes(privateKey.d());
  if (!BN_bin2bn(d.data(), static_cast<int>(d.size()), scalar.get()))
    OpenSsl::ThrowError("reading the scalar");
  if (BN_cmp(scalar.get(), EC_GROUP_get0_order(&curve)) >= 0) {
    throw ApplicationError("The private scalar is not below the order of its curve.");
  }
  if (BN_is_zero(scalar.get())) throw ArgumentError("The private scalar is zero.");

  OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
  OpenSsl::EcPoint point(EC_POINT_new(&curve));
  if (!point) OpenSsl::ThrowError("making a point");
  // The scalar goes into the argument that multiplies the curve's own base point. The two null
  // arguments could add a multiple of another point, which is not needed here.
  OpenSsl::Check(EC_POINT_mul(&curve, point.get(), scalar.get(), nullptr, nullptr, context.get()),
                 "multiplying the base point");
  OpenSsl::BigNum x = OpenSsl::NewBigNum();
  OpenSsl::BigNum y = OpenSsl::NewBigNum();
  OpenSsl::Check(EC_POINT_get_affine_coordinates(&curve, point.get(), x.get(), y.get(), context.get()),
                 "normalising the public point");
  // Coordinates are bounded by the field prime and not by the order, so their width comes from the
  // field.
  publicKey.set_xq(ByteString(CanonicalInteger(*x, FieldLength(curve))));
  publicKey.set_yq(ByteString(CanonicalInteger(*y, FieldLength(curve))));
  return publicKey;
}

Proto::EccKeyPair GetRandomEccKeyPair(Proto::EccCurve curve) {
  // The private half has to be filled in first, because the public half is computed from the
  // record already stored in the pair.
  Proto::EccKeyPair pair;
  *pair.mutable_private_key() = GetRandomEccPrivateKey(curve);
  *pair.mutable_public_key() = CalculateEccPublicKey(pair.private_key());
  return pair;
}

Proto::EccKeyPair EccKeyPairFromDrawnBytes(std::span<const uint8_t> drawn, Proto::EccCurve curve) {
  Proto::EccKeyPair pair;
  *pair.mutable_private_key() = ReduceToPrivateKey(drawn, GetEccCurve(curve), curve);
  *pair.mutable_public_key() = CalculateEccPublicKey(pair.private_key());
  return pair;
}

Proto::EccKeyPair GetRandomEccKeyPair_Proper(Proto::EccCurve) {
  OpenSsl::PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) OpenSsl::ThrowError("generating an EC key pair");
  const OpenSsl::BigNum d = BigNumParam(*key, OSSL_PKEY_PARAM_PRIV_KEY);
  const OpenSsl::BigNum x = BigNumParam(*key, OSSL_PKEY_PARAM_EC_PUB_X);
  const OpenSsl::BigNum y = BigNumParam(*key, OSSL_PKEY_PARAM_EC_PUB_Y);
  // The curve name above is fixed, so one constant width serves the scalar and both coordinates:
  // P-256 has a 32-byte order and a 32-byte field.
  constexpr size_t kP256Length = 32;

  Proto::EccKeyPair pair;
  Bytes scalar = CanonicalInteger(*d, kP256Length);
  OpenSsl::WipeOnExit wipe(scalar);
  pair.mutable_private_key()->set_d(ByteString(scalar));
  pair.mutable_private_key()->set_ecc_curve(Proto::ECC_CURVE_P256);
  pair.mutable_public_key()->set_xq(ByteString(CanonicalInteger(*x, kP256Length)));
  pair.mutable_public_key()->set_yq(ByteString(CanonicalInteger(*y, kP256Length)));
  pair.mutable_public_key()->set_ecc_curve(Proto::ECC_CURVE_P256);
  return pair;
}

Proto::CryptoKeyPair GetRandomMlKemKeyPair() {
  MlKem::KeyPair keys = MlKem::KeyGen();
  OpenSsl::WipeOnExit wipe(keys.decapsulationKey);
  Proto::CryptoKeyPair pair;
  *pair.mutable_private_key() = Proto::Records::CryptoKey::CreateWith(
      keys.decapsulationKey, Proto::KEY_ALGO_ML_KEM, Proto::KEY_TYPE_PRIVATE);
  *pair.mutable_public_key() = Proto::Records::CryptoKey::CreateWith(
      keys.encapsulationKey, Proto::KEY_ALGO_ML_KEM, Proto::KEY_TYPE_PUBLIC);
  return pair;
}

Proto::CryptoKeyPair GetRandomAsymCryptoKeyPair(bool hybrid) {
  Proto::CryptoKeyPair eccPair =
      Proto::Records::CryptoKeyPair::Create(GetRandomEccKeyPair(Proto::ECC_CURVE_P256));
  if (!hybrid) return eccPair;
  // The EC pair is complete by now, and the ML-KEM pair is generated independently, so neither
  // half is derived from the other.
  return Proto::Records::CryptoKeyPair::CreateWith(eccPair, GetRandomMlKemKeyPair());
}

Proto::EccPrivateKey DeriveEccPrivateKey(std::string_view password, std::string_view saltBase64,
                                         Proto::EccCurve curve) {
  Bytes passwordBytes = GetBytesFromUtfString(password);
  OpenSsl::WipeOnExit wipePassword(passwordBytes);
  // The salt is decoded and the curve looked up before Argon2 runs, so a bad value of either costs
  // no derivation.
  const Bytes salt = Base64::Decode(saltBase64);
  const EC_GROUP& group = GetEccCurve(curve);

  Argon2Parameters parameters;
  parameters.variant = GetArgon2Variant(Proto::KDF_TYPE_ARGON2_LEGACY);
  parameters.password = passwordBytes;
  parameters.salt = salt;
  parameters.associatedData = LegacyArgon2AssociatedData();
  parameters.passes = kDerivationPasses;
  parameters.memoryKiB = kDerivationMemoryKiB;
  parameters.lanes = kDerivationLanes;
  // A tag as long as n, 32 bytes for P-256, lets the derived bytes take the same reduction as a
  // random draw.
  parameters.tagLength = OrderLength(group);
  Bytes derived = Argon2(parameters);
  OpenSsl::WipeOnExit wipeDerived(derived);
  return ReduceToPrivateKey(derived, group, curve);
}

Proto::EccKeyPair DeriveEccKeyPair(std::string_view password, std::string_view saltBase64,
                                   Proto::EccCurve curve) {
  GetEccCurve(curve);  // an unknown curve fails here, before the costly derivation
  Proto::EccKeyPair pair;
  *pair.mutable_private_key() = DeriveEccPrivateKey(password, saltBase64, curve);
  *pair.mutable_public_key() = CalculateEccPublicKey(pair.private_key());
  return pair;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
