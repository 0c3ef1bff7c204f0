/*
 * Checks the curve lookups for the known values and for some unknown ones, and pins the exact text
 * of the debug print.
 */
#include "common/crypto/EccCurves.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

TEST(EccCurveTest, OnlyTheTwoCurveValuesHaveCurves) {
  EXPECT_EQ(GetSecCurveName(Proto::ECC_CURVE_P256), "prime256v1");
  EXPECT_EQ(GetSecCurveName(Proto::ECC_CURVE_SECONDARY), "secp384r1");
  EXPECT_EQ(EC_GROUP_get_curve_name(&GetEccCurve(Proto::ECC_CURVE_P256)), NID_X9_62_prime256v1);
  EXPECT_EQ(EC_GROUP_get_curve_name(&GetEccCurve(Proto::ECC_CURVE_SECONDARY)), NID_secp384r1);
  // 0 and 3 lie directly beside the known values 1 and 2, and 99 lies far off. The name lookup
  // must report each by an empty result, the group lookup by an exception.
  for (int value : {0, 3, 99}) {
    const auto curve = static_cast<Proto::EccCurve>(value);
    EXPECT_FALSE(GetSecCurveName(curve).has_value()) << value;
    EXPECT_THROW(GetEccCurve(curve), ArgumentNullError) << value;
  }
}

TEST(DebugCompareTest, PrintsComparisonSignsAndTwosComplementBitLengths) {
  OpenSsl::BigNum a = OpenSsl::NewBigNum();
  OpenSsl::BigNum b = OpenSsl::NewBigNum();
  // BN_set_word takes an unsigned word, so -128 needs a second call for its sign. It was chosen
  // because its magnitude has 8 bits but its two's-complement form needs only 7 beside the sign.
  BN_set_word(a.get(), 128);
  BN_set_negative(a.get(), 1);
  BN_set_word(b.get(), 255);
  testing::internal::CaptureStdout();
  DebugCompare(*a, *b, "a", "b");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "a compared with b: -1\n"
            "a sign: -1, b sign: 1\n"
            "a bit length: 7, b bit length: 8\n"
            "\n");
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
