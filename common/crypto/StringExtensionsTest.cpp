/*
 * Checks the text conversions against tables of inputs and expected results, from absent and blank
 * text to malformed UTF-8, base64 and GUIDs. The GUID tables run each text through both ToGuid and
 * ToGuidNull, so the throwing and the empty-result variant are held to the same verdict. The
 * lower-casing tests depend on the process-wide locale and share a fixture that puts the classic
 * one back.
 */
#include "common/crypto/StringExtensions.h"

#include <gtest/gtest.h>

#include <locale>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Extensions {
namespace {

TEST(StringExtensionsTest, ToByteArray64DecodesStandardBase64) {
  EXPECT_EQ(StringExtensions::ToByteArray64(std::nullopt), std::nullopt);
  EXPECT_EQ(StringExtensions::ToByteArray64(""), std::nullopt);
  EXPECT_EQ(StringExtensions::ToByteArray64(" \t\r\n"), std::nullopt);
  EXPECT_EQ(StringExtensions::ToByteArray64("AQID"), (Bytes{1, 2, 3}));
  EXPECT_EQ(StringExtensions::ToByteArray64(" AQ\nID "), (Bytes{1, 2, 3}));
  // The values 62, 63 and 60 join to the bits 11111011 11111111 00, so both special characters of
  // the standard alphabet are covered.
  EXPECT_EQ(StringExtensions::ToByteArray64("+/8="), (Bytes{0xFB, 0xFF}));
  // In turn: missing padding, the URL-safe alphabet, padding in the middle, and a character
  // outside the alphabet.
  for (const char* malformed : {"AQI", "-_8=", "AQ=D", "A!ID"}) {
    EXPECT_THROW(StringExtensions::ToByteArray64(malformed), FormatError) << malformed;
  }
}

TEST(StringExtensionsTest, ToShortStrKeepsTheFirstEightUtf16Units) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", ""},
      {"abcde", "abcde"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefghij", "abcdefgh"},
      // Two-byte UTF-8 characters: eight characters are sixteen bytes.
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa4",
       "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"
       "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"},
      // An emoji is two UTF-16 units: it fits whole at units 7 and 8, and is left out rather than split at 8
      // and 9.
      {"123456\xf0\x9f\x98\x80xyz", "123456\xf0\x9f\x98\x80"},
      {"1234567\xf0\x9f\x98\x80", "1234567"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringExtensions::ToShortStr(c.text), c.expected);
}

// The bytes all differ, so a swapped or shifted byte shows up in the comparison.
constexpr Guid kSample{
    {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

TEST(StringExtensionsTest, ToGuidReadsEveryStandardForm) {
  // The last form drops the leading zeros of its first number: 0x112233 must still fill four bytes
  // as 00 11 22 33.
  const char* forms[] = {
      "00112233445566778899aabbccddeeff",
      "00112233445566778899AABBCCDDEEFF",
      "00112233-4455-6677-8899-aabbccddeeff",
      "{00112233-4455-6677-8899-AABBCCDDEEFF}",
      "(00112233-4455-6677-8899-aabbccddeeff)",
      "  00112233-4455-6677-8899-aabbccddeeff\t\n",
      "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
      "{0x112233, 0X4455, 0x6677, {0x88, 0x99, 0xAA, 0xbb, 0xcc, 0xdd, 0xee, 0xff}}",
  };
  for (const char* text : forms) {
    EXPECT_EQ(StringExtensions::ToGuid(text), kSample) << text;
    EXPECT_EQ(StringExtensions::ToGuidNull(text), kSample) << text;
  }
  const Guid small{{0, 0, 0, 1, 0, 2, 0, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B}};
  EXPECT_EQ(StringExtensions::ToGuid("{0x1,0x2,0x3,{0x4,0x5,0x6,0x7,0x8,0x9,0xa,0xb}}"), small);
}

TEST(StringExtensionsTest, ToGuidRefusesOtherText) {
  // Many entries are near misses in length or place. The one ending in a hyphen has the right 36
  // characters but no hyphen at index 23, and 0x100112233 has nine digits where eight are allowed.
  const char* malformed[] = {
      "",
      "   ",
      "00112233445566778899aabbccddeef",
      "00112233445566778899aabbccddeeff0",
      "0011223344556677-8899aabbccddeeff",
      "00112233-4455-6677-8899aabbccddeeff-",
      "001122334-455-6677-8899-aabbccddeeff",
      "00112233-4455-6677-8899-aabbccddeefg",
      "{00112233-4455-6677-8899-aabbccddeeff)",
      "{00112233-4455-6677-8899-aabbccddeeff",
      "[00112233-4455-6677-8899-aabbccddeeff]",
      "00112233-4455-6677-8899 aabbccddeeff",
      "+0112233-4455-6677-8899-aabbccddeeff",
      "{00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
      "{0x100112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
      "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee}}",
      "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}x",
      "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0x}}",
  };
  for (const char* text : malformed) {
    EXPECT_THROW(StringExtensions::ToGuid(text), FormatError) << text;
    EXPECT_EQ(StringExtensions::ToGuidNull(text), std::nullopt) << text;
  }
  EXPECT_THROW(StringExtensions::ToGuid(std::nullopt), ArgumentNullError);
  EXPECT_EQ(StringExtensions::ToGuidNull(std::nullopt), std::nullopt);
}

class TrimToLowerTest : public testing::Test {
 protected:
  // The global locale outlives a test, so it is reset here, which also happens after a failed
  // expectation.
  void TearDown() override { std::locale::global(std::locale::classic()); }
};

TEST_F(TrimToLowerTest, TrimsUnicodeWhiteSpaceAndLowerCases) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::string> expected;
  };
  // The literals are split because a hexadecimal escape takes in the digits and letters A to F
  // that follow it. The last case has a byte that cannot start a character and a sequence cut off
  // at the end; both must come through unchanged.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", ""},
      {" \t\n ", ""},
      {"  MiXeD Case \t", "mixed case"},
      {"\xc2\xa0"
       "ABC\xe3\x80\x80",
       "abc"},
      {"\xff"
       "AB\xc3",
       "\xff"
       "ab\xc3"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringExtensions::TrimToLower(c.text), c.expected);
}

TEST_F(TrimToLowerTest, FollowsTheGlobalLocale) {
  std::locale::global(std::locale("C.UTF-8"));
  EXPECT_EQ(StringExtensions::TrimToLower(" \xc3\x84\xc3\x96\xc3\x9c Stra\xc3\x9f"
                                          "E "),
            "\xc3\xa4\xc3\xb6\xc3\xbc stra\xc3\x9f"
            "e");
  // The classic locale lower-cases ASCII letters alone, so X changes and the two-byte letter
  // before it does not.
  std::locale::global(std::locale::classic());
  EXPECT_EQ(StringExtensions::TrimToLower("\xc3\x84X"), "\xc3\x84x");
}

}  // namespace
}  // namespace Vorkel::Common::Extensions
