/*
 * Maps a curve value to an OpenSSL numeric identifier and builds the lookups on that one mapping:
 * the library's short name and the shared group object. A caller passes such a group back in to
 * turn a key record into a checked point. A value the mapping does not know becomes NID_undef,
 * which gives an empty optional for the name and an exception for the group. Bad key input is an
 * ArgumentError, while a failure inside the library goes through OpenSsl::ThrowError or Check. The
 * debug print stands apart and uses none of this.
 */
#include "common/crypto/EccCurves.h"

#include <openssl/obj_mac.h>

#include <iostream>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

int CurveNid(Proto::EccCurve curve) {
  switch (curve) {
    case Proto::ECC_CURVE_P256:
      return NID_X9_62_prime256v1;
    case Proto::ECC_CURVE_SECONDARY:
      return NID_secp384r1;
    default:
      return NID_undef;
  }
}

// The bytes are big-endian and have no sign: 01 00 is 256, and a first byte of 0x80 or more does
// not make the number negative. The cast to int needs a size of at most INT32_MAX, which
// GetPubKeyPoint checks before calling.
OpenSsl::BigNum UnsignedFromRecord(const std::string& bytes) {
  OpenSsl::BigNum number(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<int>(bytes.size()), nullptr));
  if (!number) OpenSsl::ThrowError("reading a coordinate");
  return number;
}

int Sign(const BIGNUM& number) {
  if (BN_is_zero(&number)) return 0;
  return BN_is_negative(&number) ? -1 : 1;
}

// A negative value -m needs the bits of m - 1 beside its sign bit, as in two's complement.
int TwosComplementBitLength(const BIGNUM& number) {
  if (!BN_is_negative(&number)) return BN_num_bits(&number);
  OpenSsl::BigNum magnitude(BN_dup(&number));
  if (!magnitude) OpenSsl::ThrowError("copying a big integer");
  BN_set_negative(magnitude.get(), 0);
  // For -128 the magnitude less one is 127, which takes 7 bits, while 128 itself would take 8. For
  // -1 it is 0, which takes none.
  OpenSsl::Check(BN_sub_word(magnitude.get(), 1), "computing a bit length");
  return BN_num_bits(magnitude.get());
}

}  // namespace

std::optional<std::string> GetSecCurveName(Proto::EccCurve curve) {
  const int nid = CurveNid(curve);
  if (nid == NID_undef) return std::nullopt;
  return std::string(OBJ_nid2sn(nid));
}

const EC_GROUP& GetEccCurve(Proto::EccCurve curve) {
  const int nid = CurveNid(curve);
  if (nid == NID_undef) {
    throw ArgumentNullError("No curve is known for the EC curve value " + Proto::EnumText(curve) + ".");
  }
  // The statics own both groups, so the returned reference stays valid until the process ends and
  // the caller must not free it.
  static const OpenSsl::EcGroup p256(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
  static const OpenSsl::EcGroup secondary(EC_GROUP_new_by_curve_name(NID_secp384r1));
  const OpenSsl::EcGroup& group = nid == NID_X9_62_prime256v1 ? p256 : secondary;
  if (!group) OpenSsl::ThrowError("looking up a curve");
  return *group;
}

OpenSsl::EcPoint GetPubKeyPoint(const Proto::EccPublicKey& key, const EC_GROUP& curve) {
  if (key.xq().size() > static_cast<size_t>(INT32_MAX) || key.yq().size() > static_cast<size_t>(INT32_MAX)) {
    throw ArgumentError("The public key's coordinates are too long.");
  }
  const OpenSsl::BigNum x = UnsignedFromRecord(key.xq());
  const OpenSsl::BigNum y = UnsignedFromRecord(key.yq());
  const BIGNUM* prime = EC_GROUP_get0_field(&curve);
  // The library would reduce a coordinate modulo the prime and accept the point; a key must not have two
  // spellings.
  if (BN_cmp(x.get(), prime) >= 0 || BN_cmp(y.get(), prime) >= 0) {
    throw ArgumentError("A coordinate of the public key is not below the curve's field prime.");
  }
  OpenSsl::EcPoint point(EC_POINT_new(&curve));
  if (!point) OpenSsl::ThrowError("making a point");
  OpenSsl::BigNumContext context = OpenSsl::NewBigNumContext();
  // The library tests the curve equation here, and a pair that fails it is reported as bad input.
  // Two empty coordinates read as (0, 0), which is on neither curve, so they end here too.
  if (EC_POINT_set_affine_coordinates(&curve, point.get(), x.get(), y.get(), context.get()) != 1) {
    OpenSsl::TakeErrorText();
    throw ArgumentError("The public key's point is not on the curve.");
  }
  return point;
}

void DebugCompare(const BIGNUM& a, const BIGNUM& b, std::string_view nameOfA, std::string_view nameOfB) {
  std::string text;
  text += std::string(nameOfA) + " compared with " + std::string(nameOfB) + ": " +
          std::to_string(BN_cmp(&a, &b)) + "\n";
  text += std::string(nameOfA) + " sign: " + std::to_string(Sign(a)) + ", " + std::string(nameOfB) +
          " sign: " + std::to_string(Sign(b)) + "\n";
  text += std::string(nameOfA) + " bit length: " + std::to_string(TwosComplementBitLength(a)) + ", " +
          std::string(nameOfB) + " bit length: " + std::to_string(TwosComplementBitLength(b)) + "\n";
  // The text already ends in a newline, so std::endl adds the empty line and flushes.
  std::cout << text << std::endl;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
