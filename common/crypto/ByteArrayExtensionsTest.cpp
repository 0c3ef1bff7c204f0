/*
 * Checks base64 text for short inputs that between them need no, one and two padding characters.
 */
#include "common/crypto/ByteArrayExtensions.h"

#include <gtest/gtest.h>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Extensions {
namespace {

TEST(ByteArrayExtensionsTest, ToString64PadsToAMultipleOfFour) {
  struct Case {
    std::string_view bytes;
    std::string expected;
  };
  // The last case covers the two symbols: FB FF splits into 62, 63 and 60, giving +, / and 8.
  const Case cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteArrayExtensions::ToString64(AsBytes(c.bytes)), c.expected);
}

}  // namespace
}  // namespace Vorkel::Common::Extensions
