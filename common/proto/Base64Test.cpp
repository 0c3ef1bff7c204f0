/*
 * Checks the encoder, the decoder and the URL-safe rewrite against one table, then the texts the
 * decoder refuses and the white space it skips.
 */
#include "common/proto/Base64.h"

#include <gtest/gtest.h>

#include "common/proto/Errors.h"

namespace Vorkel::Common {
namespace {

struct Base64Case {
  Bytes bytes;
  std::string standard;
  std::string urlSafe;
};

TEST(Base64Test, EncodesWithPaddingAndUrlSafeFormKeepsIt) {
  // FB FF splits into the six-bit groups 62, 63 and 60, which gives "+/8" and one padding
  // character.
  const std::vector<Base64Case> cases = {
      {{}, "", ""},
      {{0xFB, 0xFF}, "+/8=", "-_8="},
      {{0x61}, "YQ==", "YQ=="},
      {{0x61, 0x62, 0x63}, "YWJj", "YWJj"},
      {{0xFB, 0xEF, 0xBE, 0xFF}, "++++/w==", "----_w=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::Encode(c.bytes), c.standard);
    EXPECT_EQ(Base64::ToUrlSafe(c.standard), c.urlSafe);
    EXPECT_EQ(Base64::Decode(c.standard), c.bytes) << c.standard;
  }
}

TEST(Base64Test, RefusesTextOutsideTheStandardForm) {
  // "YQ==YQ==" is two valid texts joined: padding may only end the input.
  for (const std::string text : {"-_8=", "YQ=", "Y===", "YQ==YQ==", "YW*j", "=YWJ", "YQ=a"}) {
    EXPECT_THROW(Base64::Decode(text), FormatError) << text;
  }
}

TEST(Base64Test, SkipsWhiteSpaceBetweenCharacters) {
  EXPECT_EQ(Base64::Decode(" YW\r\nJj "), (Bytes{0x61, 0x62, 0x63}));
}

}  // namespace
}  // namespace Vorkel::Common
