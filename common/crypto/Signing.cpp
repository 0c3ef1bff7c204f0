// The EC_KEY interface is deprecated in OpenSSL 3 but fully supported, and it is the only one that takes the
// shared curve object: the EVP route builds a new curve (some 12 us on P-256) for every key it imports, which
// would make each signature half as fast again as the library's own with a prepared key.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "common/crypto/Signing.h"

#include <openssl/ec.h>
#include <openssl/ecdsa.h>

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

struct EcKeyDeleter {
  void operator()(EC_KEY* key) const { EC_KEY_free(key); }
};
using EcKey = std::unique_ptr<EC_KEY, EcKeyDeleter>;

struct EcdsaSigDeleter {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
using EcdsaSig = std::unique_ptr<ECDSA_SIG, EcdsaSigDeleter>;

// Reads the bytes as an unsigned big-endian number, so leading zero bytes change nothing and an
// empty string gives 0, which the range check then refuses. BN_bin2bn takes its length as an int,
// hence the limit before the cast.
BigNum UnsignedOf(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ArgumentError("An EC integer is too long.");
  BigNum number(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()), nullptr));
  if (!number) OpenSsl::ThrowError("reading an EC integer");
  return number;
}

// Accepts 1 .. n - 1, where n is the curve's order: with n = 7, the values 1 to 6 pass and 0 and 7
// do not. Sign applies it to the private scalar, VerifyDigest to both halves of a signature.
bool InOrderRange(const BIGNUM& value, const EC_GROUP& curve) {
  return !BN_is_zero(&value) && !BN_is_negative(&value) && BN_cmp(&value, EC_GROUP_get0_order(&curve)) < 0;
}

// BN_bn2bin writes the magnitude without leading zeros, exactly BN_num_bytes long. ToCanonical
// then puts a zero byte before a set top bit, so a 32-byte value that starts with 0x80 becomes 33
// bytes.
Bytes CanonicalOf(const BIGNUM& value) {
  Bytes magnitude(static_cast<size_t>(BN_num_bytes(&value)));
  BN_bn2bin(&value, magnitude.data());
  return Proto::EcInteger::ToCanonical(magnitude);
}

// The key has a curve but no scalar or point yet: Sign adds the private scalar, VerifyDigest the
// public point. EC_KEY_set_group copies the group, so freeing the key leaves the shared curve
// alone.
EcKey KeyOn(const EC_GROUP& curve) {
  EcKey key(EC_KEY_new());
  if (!key) OpenSsl::ThrowError("making a key");
  Check(EC_KEY_set_group(key.get(), &curve), "setting the key's curve");
  return key;
}

// The last step of both VerifyHashSig and VerifyEcDsa. A signature that does not match gives
// false; a failure of the library itself throws, so the two cannot be confused.
bool VerifyDigest(const EC_GROUP& curve, const EC_POINT& point, const BIGNUM& r, const BIGNUM& s,
                  std::span<const uint8_t> digest) {
  // Refused before the library sees them, whatever its own checks are.
  if (!InOrderRange(r, curve) || !InOrderRange(s, curve)) return false;
  EcdsaSig sig(ECDSA_SIG_new());
  // Copied because ECDSA_SIG_set0 takes ownership of the numbers it is given, while r and s still
  // belong to the caller.
  BigNum rCopy(BN_dup(&r));
  BigNum sCopy(BN_dup(&s));
  if (!sig || !rCopy || !sCopy) OpenSsl::ThrowError("preparing a signature");
  Check(ECDSA_SIG_set0(sig.get(), rCopy.get(), sCopy.get()), "preparing a signature");
  // From here on the signature frees both numbers, and without the releases they would be freed
  // twice. They come after the check, so that a failed hand-over leaves the numbers with their own
  // pointers.
  rCopy.release();
  sCopy.release();
  const EcKey key = KeyOn(curve);
  Check(EC_KEY_set_public_key(key.get(), &point), "setting the public point");
  const int status = ECDSA_do_verify(digest.data(), static_cast<int>(digest.size()), sig.get(), key.get());
  // The library answers 1 for a match, 0 for a mismatch and -1 for an error.
  if (status < 0) OpenSsl::ThrowError("verifying a signature");
  return status == 1;
}

}  // namespace

Proto::HashSig Sign(std::span<const uint8_t> data, const Proto::CryptoKey& privateKey) {
  const auto record = Proto::Records::EccPrivateKey::Create(privateKey);
  const EC_GROUP& curve = GetEccCurve(record.ecc_curve());
  const BigNum scalar = UnsignedOf(record.d());
  if (!InOrderRange(*scalar, curve))
    throw ArgumentError("The private scalar is not in the range 1 .. n - 1.");
  // Asks the library for its constant-time routines where this number takes part, since the scalar
  // is secret.
  BN_set_flags(scalar.get(), BN_FLG_CONSTTIME);

  const Proto::CryptoHash hash = GetHash(data);
  // VerifyHashSig runs the ECDSA check over the hash record's bytes carried in the result, so what
  // is signed here must be the same encoding that the result carries.
  const std::string signedBytes = Proto::ProtoBase::GetByteString(hash);

  const EcKey key = KeyOn(curve);
  Check(EC_KEY_set_private_key(key.get(), scalar.get()), "setting the private scalar");
  EcdsaSig sig(ECDSA_do_sign(reinterpret_cast<const unsigned char*>(signedBytes.data()),
                             static_cast<int>(signedBytes.size()), key.get()));
  if (!sig) OpenSsl::ThrowError("signing");

  Proto::SigEcDsa ecDsa;
  // The get0 calls lend numbers that sig still owns. The view points into a temporary that lives
  // to the end of the statement, by which time the string has copied it.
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
  // The data is copied, so the record does not depend on the caller's buffer afterwards.
  signedBytes.set_bytes(std::string(AsStringView(data)));
  return signedBytes;
}

Proto::SignedBytes SignBytes(std::string_view byteString, const Proto::CryptoKey& privateKey) {
  return SignBytes(AsBytes(byteString), privateKey);
}

// Works through the key, the signature type, the two encoded records, the hash of the data and
// last the ECDSA check, so a bad key throws even when the signature is missing too. Both final
// comparisons are needed: the hash ties the record to the data, and the signature ties the record
// to the key.
bool VerifyHashSig(std::span<const uint8_t> data, const Proto::HashSig& hashSig,
                   const Proto::CryptoKey& publicKey) {
  const auto record = Proto::Records::EccPublicKey::Create(publicKey);
  const EC_GROUP& curve = GetEccCurve(record.ecc_curve());
  const OpenSsl::EcPoint point = GetPubKeyPoint(record, curve);
  // The point at infinity counts as lying on the curve, so a curve check alone does not exclude
  // it. It belongs to no private scalar in 1 .. n - 1.
  if (EC_POINT_is_at_infinity(&curve, point.get()) == 1) {
    throw ArgumentError("The public key is the point at infinity.");
  }
  if (!hashSig.has_sig()) throw ApplicationError("The signature record carries no signature.");
  if (hashSig.sig().sig_type() != Proto::SIG_TYPE_EC_DSA) {
    throw ApplicationError("The signature type " + Proto::EnumText(hashSig.sig().sig_type()) +
                           std::string(kUnsupportedAlgorithmClosing));
  }
  const auto ecDsa = Proto::CreateFromByteString<Proto::SigEcDsa>(hashSig.sig().sig_bytes());
  // Decoded only for the hash comparison. The ECDSA check below takes the carried bytes as they
  // came, because a new encoding might differ from what was signed.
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

// Nothing is hashed here. To check a signature made by Sign, the text has to be the encoded hash
// record and not the data that was signed.
bool VerifyEcDsa(std::string_view text, const BIGNUM& r, const BIGNUM& s,
                 const EcPrivateKeyParams& privateKey) {
  const EC_GROUP& curve = *privateKey.curve;
  const OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
  OpenSsl::EcPoint point(EC_POINT_new(&curve));
  if (!point) OpenSsl::ThrowError("making a point");
  // The third argument is the factor of the generator G; with no second point and factor, the
  // result is d G alone.
  Check(EC_POINT_mul(&curve, point.get(), privateKey.scalar.get(), nullptr, nullptr, context.get()),
        "computing the public point");
  return VerifyDigest(curve, *point, r, s, GetBytesFromUtfString(text));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
