/*
 * Checks that a pass survives encryption and decryption, that two calls differ, and that failures
 * keep distinct error types.
 */
#include "common/crypto/QrPassHelper.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto {
namespace {

TEST(QrPassHelperTest, PassRoundTripsUnderThePassword) {
  std::string firstPass;
  std::string secondPass;
  const std::string first = QrPassHelper::GenerateAndEncrypt("pw", firstPass);
  const std::string second = QrPassHelper::GenerateAndEncrypt("pw", secondPass);
  EXPECT_EQ(firstPass.size(), 40u);
  EXPECT_NE(firstPass, secondPass);
  EXPECT_NE(first, second);
  EXPECT_EQ(QrPassHelper::Decrypt(first, "pw"), firstPass);
  // A wrong password fails as a cryptographic error, while blank text is refused earlier, before
  // there is a record to decrypt.
  EXPECT_THROW(QrPassHelper::Decrypt(first, "other"), CryptographicError);
  EXPECT_THROW(QrPassHelper::Decrypt(" ", "pw"), ArgumentNullError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto
