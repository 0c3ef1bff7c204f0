#include "common/proto/UnicodeText.h"

#include <gtest/gtest.h>

namespace Vorkel::Common::UnicodeText {
namespace {

TEST(UnicodeTextTest, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {" a b ", "a b"},
      {"\u00A0\u2003x\u3000", "x"},        // no-break space, em space, ideographic space
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // a zero-width space is not white space
      {"x\u00E9", "x\u00E9"},              // a two-byte letter at the end stays whole
      {"\xFF ", "\xFF"},                   // a malformed byte is text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(IsBlank(c.text), c.trimmed.empty()) << c.text;
  }
}

TEST(UnicodeTextTest, LowerCasingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToLowerAscii("User1 \u00C9"), "user1 \u00C9");
}

}  // namespace
}  // namespace Vorkel::Common::UnicodeText
