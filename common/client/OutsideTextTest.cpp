#include <string>

#include <gtest/gtest.h>

#include "common/client/OutsideText.h"

namespace Vorkel::Common::Client {
namespace {

TEST(OutsideTextTest, QuotesAShortPrefixWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"eleven char", 10, "eleven cha..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},
      {"", 0, ""},
      {std::string(10'000'000, 'x'), 3, "xxx..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutsideText::Prefix(c.text, c.max), c.expected) << c.text.substr(0, 20);
  }
}

TEST(OutsideTextTest, StrayContinuationBytesCountAsCharactersSoTheQuoteStaysShort) {
  // Not UTF-8: nothing but continuation bytes, then continuation bytes beyond what a lead byte announced.
  EXPECT_EQ(OutsideText::Prefix(std::string(1000, '\xAB'), 3), "\xAB\xAB\xAB...");
  EXPECT_EQ(OutsideText::Prefix("\xC3\xA9\xA9\xA9x", 2), "\xC3\xA9\xA9...");
  // A four-byte character is still kept whole.
  EXPECT_EQ(OutsideText::Prefix("\xF0\x9F\x94\x91\xF0\x9F\x94\x91", 1), "\xF0\x9F\x94\x91...");
}

}  // namespace
}  // namespace Vorkel::Common::Client
