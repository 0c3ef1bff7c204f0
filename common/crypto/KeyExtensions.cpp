/*
 * Turns key records into the parameter objects that the encryption code works with, refusing unfit
 * values on the way. EC keys are first parsed into an EccPublicKey or EccPrivateKey record, then
 * joined with their curve and converted to a point or a scalar. ML-KEM keys are checked for type,
 * algorithm and length and copied into fixed-size arrays.
 */
#include "common/crypto/KeyExtensions.h"

#include <algorithm>
#include <new>

#include "common/crypto/EccCurves.h"
#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::Extensions {
namespace {

// Size is the length of the array the caller copies into, so the length check here is what keeps
// that copy within bounds.
template <size_t Size>
void RequireMlKemKey(const Proto::CryptoKey& key, Proto::KeyType expectedType, std::string_view kind,
                     std::string_view parameter) {
  const std::string suffix = " (parameter '" + std::string(parameter) + "').";
  if (key.key_type() != expectedType) {
    throw ArgumentError("An ML-KEM " + std::string(kind) + " key is needed, but the key's type is " +
                        Proto::EnumText(key.key_type()) + suffix);
  }
  if (key.key_algo() != Proto::KEY_ALGO_ML_KEM) {
    throw ArgumentError("An ML-KEM key is needed, but the key's algorithm is " +
                        Proto::EnumText(key.key_algo()) + suffix);
  }
  if (key.key_bytes().size() != Size) {
    throw ArgumentError("An ML-KEM-768 " + std::string(kind) + " key has " + std::to_string(Size) +
                        " bytes, not " + std::to_string(key.key_bytes().size()) + suffix);
  }
}

}  // namespace

EcPublicKeyParams AsEcPublicKeyParams(const Proto::CryptoKey& key) {
  return AsEcPublicKeyParams(Proto::Records::EccPublicKey::Create(key));
}

EcPublicKeyParams AsEcPublicKeyParams(const Proto::EccPublicKey& key) {
  const EC_GROUP& curve = CryptoUtils::GetEccCurve(key.ecc_curve());
  return {&curve, CryptoUtils::GetPubKeyPoint(key, curve)};
}

EcPrivateKeyParams AsEcPrivateKeyParams(const Proto::CryptoKey& key) {
  Proto::EccPrivateKey record = Proto::Records::EccPrivateKey::Create(key);
  // The parsed record is a temporary copy of the scalar and is wiped once the conversion has
  // returned or thrown.
  OpenSsl::WipeOnExit wipe(*record.mutable_d());
  return AsEcPrivateKeyParams(record);
}

EcPrivateKeyParams AsEcPrivateKeyParams(const Proto::EccPrivateKey& key) {
  const EC_GROUP& curve = CryptoUtils::GetEccCurve(key.ecc_curve());
  OpenSsl::BigNum scalar = AsBigInteger(key.d());
  // The sign needs its own test: BN_cmp compares signed values, so a negative scalar would count
  // as less than n and pass.
  if (BN_is_negative(scalar.get()) || BN_is_zero(scalar.get()) ||
      BN_cmp(scalar.get(), EC_GROUP_get0_order(&curve)) >= 0) {
    throw ArgumentError("The private scalar is not in the range 1 to n - 1 of its curve.");
  }
  // Asks OpenSSL to use its constant-time code paths where it has them when it computes with this
  // secret number.
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);
  return {&curve, std::move(scalar)};
}

MlKemPublicKeyParams AsMlKemPublicKeyParams(const Proto::CryptoKey& key) {
  RequireMlKemKey<MlKem::kEncapsulationKeySize>(key, Proto::KEY_TYPE_PUBLIC, "public", "publicKey");
  MlKemPublicKeyParams params;
  std::copy(key.key_bytes().begin(), key.key_bytes().end(), params.encapsulationKey.begin());
  return params;
}

MlKemPrivateKeyParams AsMlKemPrivateKeyParams(const Proto::CryptoKey& key) {
  RequireMlKemKey<MlKem::kDecapsulationKeySize>(key, Proto::KEY_TYPE_PRIVATE, "private", "privateKey");
  MlKemPrivateKeyParams params;
  std::copy(key.key_bytes().begin(), key.key_bytes().end(), params.decapsulationKey.begin());
  return params;
}

OpenSsl::BigNum AsBigInteger(std::string_view byteString) {
  if (byteString.empty()) throw ArgumentError("An empty byte string holds no integer.");
  // The bit count below must fit an int: 268,435,455 bytes are the most allowed, and 8 times that
  // is 2,147,483,640.
  if (byteString.size() > static_cast<size_t>(INT32_MAX) / 8) throw ArgumentError("The integer is too long.");
  const auto bytes = AsBytes(byteString);
  // Most integers read here are private scalars: secure ones are cleared wherever the library frees them.
  OpenSsl::BigNum number(BN_secure_new());
  if (!number) throw std::bad_alloc();
  if (!BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), number.get())) {
    OpenSsl::ThrowError("reading an integer");
  }
  // The single byte 80 reads as 128 and becomes 128 - 256 = -128, while 00 80 has a clear top bit
  // and stays 128. Positive numbers with the top bit set therefore need a leading zero byte.
  if (bytes[0] & 0x80) {
    // Two's complement: the unsigned reading minus 2^(8 * length).
    OpenSsl::BigNum modulus = OpenSsl::NewBigNum();
    OpenSsl::Check(BN_set_bit(modulus.get(), static_cast<int>(bytes.size() * 8)), "reading an integer");
    OpenSsl::Check(BN_sub(number.get(), number.get(), modulus.get()), "reading an integer");
  }
  return number;
}

}  // namespace Vorkel::Common::Crypto::Extensions
