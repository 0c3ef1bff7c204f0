/*
 * Checks a rendered code by its PNG signature, its pixel size and, where zbarimg is installed, the
 * text read back.
 */
#include "platform/QrCodePng.h"

#include <gtest/gtest.h>

#include "platform/QrCodeReader.h"

namespace Vorkel::Common::Crypto {
namespace {

TEST(QrCodePngTest, MailKeySizedTextIsAVersionThreeSymbol) {
  // At level L, version 2 holds 32 bytes and version 3 holds 53, so 48 bytes need version 3.
  const std::string text(48, 'A');
  const Bytes png = QrCodePng::Render(text);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  EXPECT_EQ(Testing::PngSize(png), std::make_pair(111u, 111u));
  const auto read = Testing::ReadQrCode(png);
  if (!read) GTEST_SKIP() << "zbarimg is not installed";
  EXPECT_EQ(*read, text);
}

TEST(QrCodePngTest, LongerTextGrowsTheSymbol) {
  const Bytes png = QrCodePng::Render(std::string(200, 'x'));
  EXPECT_GT(Testing::PngSize(png).first, 111u);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto
