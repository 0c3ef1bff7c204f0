/*
 * Draws many random values and asserts what must hold for each one, such as length, range and
 * alphabet, since no single result can be predicted. Where every outcome must be reachable, draws
 * are collected in a set, with enough repetitions that a chance miss is negligible. Parameterized
 * suites run one body over edge-case ranges and password lengths. The UTF-8 conversion tests at
 * the end use fixed input and compare exact bytes.
 */
#include "common/crypto/RandomValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <regex>
#include <set>

#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

constexpr std::string_view kUppercase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLowercase = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";

bool HasAny(std::string_view text, std::string_view alphabet) {
  return text.find_first_of(alphabet) != std::string_view::npos;
}

// The cast is needed because std::ispunct is undefined for negative values other than EOF, and a
// plain char can be negative.
bool IsSymbol(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

TEST(RandomBytesTest, HaveTheAskedLengthAndDiffer) {
  EXPECT_TRUE(GetRandomBytes(0).empty());
  EXPECT_EQ(GetRandomBytes(64).size(), 64u);
  // Two equal draws of 32 bytes have a chance of 2^-256, so a match means the generator repeats
  // itself.
  EXPECT_NE(GetRandomBytes(32), GetRandomBytes(32));
  EXPECT_THROW(GetRandomBytes(-1), ArgumentError);
  EXPECT_THROW(GetRandomBytesToString(-1), ArgumentError);
}

TEST(RandomBytesTest, TextFormsHaveTheirLengths) {
  const std::string salt = GetRandomBytesToString(64);
  // 64 bytes are 21 groups of three and one byte over, so 22 blocks of four characters, 88 in all,
  // and the last block ends in two '='.
  EXPECT_EQ(salt.size(), 88u);
  EXPECT_EQ(salt.substr(86), "==");
  EXPECT_EQ(Base64::Decode(salt).size(), 64u);

  // A padded base64 text has a length that is a multiple of four; 1, 5 and 17 are not, so these
  // counts show that the text is cut to length and no '=' gets in.
  for (int count : {0, 1, 5, 17}) {
    const std::string text = GetRandomBytesToStringLength(count);
    EXPECT_EQ(text.size(), static_cast<size_t>(count));
    EXPECT_EQ(text.find('='), std::string::npos) << text;
  }
  EXPECT_EQ(GetRandomBytesToByteString(24).size(), 24u);
}

// Half-open: min can be drawn, max cannot.
struct IntegerRange {
  int min;
  int max;
};

class RandomIntegerTest : public ::testing::TestWithParam<IntegerRange> {};

TEST_P(RandomIntegerTest, StaysInRange) {
  const auto [min, max] = GetParam();
  for (int i = 0; i < 2000; ++i) {
    const int value = GetRandomInteger(min, max);
    // ASSERT stops at the first bad value, where EXPECT could report up to 2000 failures for one
    // range.
    ASSERT_GE(value, min);
    ASSERT_LT(value, max);
  }
}

// The extremes catch overflow in the width: INT_MIN to INT_MAX spans 2^32 - 1 values and -1 to
// INT_MAX spans 2^31, neither of which fits an int. Ranges such as 0 to 1 hold a single value. A
// width of 2^30 + 1 does not divide 2^32, so a plain modulo of 32 random bits would be uneven
// there.
INSTANTIATE_TEST_SUITE_P(Ranges, RandomIntegerTest,
                         ::testing::Values(IntegerRange{0, 1}, IntegerRange{0, 2}, IntegerRange{-3, -1},
                                           IntegerRange{INT_MAX - 1, INT_MAX},
                                           IntegerRange{INT_MIN, INT_MIN + 1}, IntegerRange{INT_MIN, INT_MAX},
                                           IntegerRange{-1, INT_MAX}, IntegerRange{0, (1 << 30) + 1}));

TEST(RandomIntegerEdgeTest, PaddingRangeYieldsEveryValueAndNeverTheBound) {
  std::set<int> seen;
  // A given value is missed by all 5000 draws with a chance of (49/50)^5000, far below 10^-40, so
  // requiring all 50 values does not make the test flaky.
  for (int i = 0; i < 5000; ++i) seen.insert(GetRandomInteger(0, 50));
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 49);
}

TEST(RandomIntegerEdgeTest, WideRangeReachesBothHalves) {
  bool negative = false, positive = false;
  // About half of the range is negative, so the loop normally ends after a few draws; 200 draws on
  // one side have a chance near 2^-199. Zero counts for neither side.
  for (int i = 0; i < 200 && !(negative && positive); ++i) {
    const int value = GetRandomInteger(INT_MIN, INT_MAX);
    negative |= value < 0;
    positive |= value > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(RandomIntegerEdgeTest, EqualBoundsGiveTheBoundAndReversedBoundsFail) {
  EXPECT_EQ(GetRandomInteger(7, 7), 7);
  EXPECT_THROW(GetRandomInteger(8, 7), ArgumentError);
}

TEST(SecureRandomIndexTest, ShortTextsGiveZeroAndOthersStayInside) {
  EXPECT_EQ(GetSecureRandomIndex(""), 0);
  EXPECT_EQ(GetSecureRandomIndex("x"), 0);
  std::set<int> seen;
  // Comparing with the exact set checks both that each position is reached and that 3, one past
  // the end, never comes up.
  for (int i = 0; i < 300; ++i) seen.insert(GetSecureRandomIndex("abc"));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST(RandomTextTest, LowercaseLettersAndGuid) {
  EXPECT_EQ(GetRandomLowercaseLetters(0), "");
  const std::string letters = GetRandomLowercaseLetters(40);
  EXPECT_EQ(letters.size(), 40u);
  EXPECT_EQ(letters.find_first_not_of(kLowercase), std::string::npos);
  EXPECT_THROW(GetRandomLowercaseLetters(-1), ArgumentError);

  const std::string guid = GetRandomGuid();
  // regex_match has to consume the whole text, so extra characters before or after the 36 expected
  // ones fail too.
  EXPECT_TRUE(
      std::regex_match(guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << guid;
  EXPECT_NE(guid, GetRandomGuid());
}

// The pair holds the length asked for and the length the password must really have.
class RandomPasswordTest : public ::testing::TestWithParam<std::pair<int, size_t>> {};

TEST_P(RandomPasswordTest, HoldsEveryCharacterClassAtTheAskedLength) {
  const auto [asked, expected] = GetParam();
  for (int i = 0; i < 50; ++i) {
    const std::string password = GetRandomPassword(asked);
    ASSERT_EQ(password.size(), expected) << password;
    EXPECT_TRUE(HasAny(password, kUppercase)) << password;
    EXPECT_TRUE(HasAny(password, kLowercase)) << password;
    EXPECT_TRUE(HasAny(password, kDigits)) << password;
    EXPECT_TRUE(std::any_of(password.begin(), password.end(), IsSymbol)) << password;
    // Letters, digits and symbols are the only characters allowed, which rules out spaces and
    // control characters.
    EXPECT_TRUE(std::all_of(password.begin(), password.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || IsSymbol(c);
    })) << password;
  }
}

// Lengths under four, zero and negative ones included, are raised to four, one place for each
// character class. A negative length is therefore no error here, unlike a negative count in the
// byte functions.
INSTANTIATE_TEST_SUITE_P(Lengths, RandomPasswordTest,
                         ::testing::Values(std::pair{20, size_t{20}}, std::pair{12, size_t{12}},
                                           std::pair{40, size_t{40}}, std::pair{4, size_t{4}},
                                           std::pair{2, size_t{4}}, std::pair{0, size_t{4}},
                                           std::pair{-5, size_t{4}}));

// At length four the password consists of just the four guaranteed characters, so the class of the
// first one depends on the shuffle alone. With an even shuffle, a given class stays away from the
// front in 100 passwords with a chance of 0.75^100, about 3 in 10^13.
TEST(RandomPasswordShuffleTest, GuaranteedCharactersAreNotAtFixedPositions) {
  std::set<std::string> firstClasses;
  for (int i = 0; i < 100; ++i) {
    const char first = GetRandomPassword(4)[0];
    if (HasAny(std::string(1, first), kUppercase))
      firstClasses.insert("upper");
    else if (HasAny(std::string(1, first), kLowercase))
      firstClasses.insert("lower");
    else if (HasAny(std::string(1, first), kDigits))
      firstClasses.insert("digit");
    else
      firstClasses.insert("symbol");
  }
  EXPECT_EQ(firstClasses.size(), 4u);
}

// Cuts the text before each byte that is not a continuation byte (top bits 10), so E2 82 AC
// becomes one entry. A multiset ignores order but still counts duplicates, so a lost or doubled
// character shows up.
std::multiset<std::string> CodePoints(std::string_view text) {
  std::multiset<std::string> points;
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    points.insert(std::string(text.substr(i, end - i)));
    i = end;
  }
  return points;
}

TEST(RandomizeStringTest, KeepsTheCharactersAndChangesTheOrder) {
  EXPECT_EQ(RandomizeString(""), "");
  EXPECT_EQ(RandomizeString("a"), "a");

  const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::string> orders;
  // A single shuffle may legitimately return the original order, so only the 20 results together
  // must show more than one order.
  for (int i = 0; i < 20; ++i) {
    const std::string shuffled = RandomizeString(ascii);
    EXPECT_EQ(CodePoints(shuffled), CodePoints(ascii));
    orders.insert(shuffled);
  }
  EXPECT_GT(orders.size(), 1u);

  // Multi-byte characters move as a whole, so the result is still the same valid text.
  const std::string accented = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91";
  for (int i = 0; i < 20; ++i) {
    const std::string shuffled = RandomizeString(accented);
    EXPECT_EQ(CodePoints(shuffled), CodePoints(accented));
    // An invalid sequence would come back as U+FFFD, so an unchanged round trip shows that the
    // shuffled text is valid UTF-8.
    EXPECT_EQ(GetUtfStringFromBytes(GetBytesFromUtfString(shuffled)), shuffled);
  }
}

TEST(Utf8ConversionTest, ValidTextRoundTrips) {
  const std::string text = "Pa\xC3\x9F w\xC3\xB6rd \xE2\x82\xAC\xF0\x9F\x94\x91";
  const Bytes bytes = GetBytesFromUtfString(text);
  // The text is 18 bytes long although it has 12 characters; equal sizes show that no byte order
  // mark or terminator is added.
  EXPECT_EQ(bytes.size(), text.size());
  EXPECT_EQ(GetUtfStringFromBytes(bytes), text);
}

TEST(Utf8ConversionTest, InvalidSequencesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  // A cut-off sequence that began correctly is replaced once as a whole, as with E2 82. When the
  // second byte is not allowed after the first, as with ED A0 or F4 90, each byte is replaced on
  // its own, which gives three and four replacements.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\x80z", "a" + r + "z"},                         // stray continuation byte
      {"\xC3", r},                                       // truncated at the end
      {"\xE2\x82z", r + "z"},                            // truncated three-byte form: one replacement
      {"\xC0\xAF", r + r},                               // overlong form
      {"\xED\xA0\x80", r + r + r},                       // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},               // above U+10FFFF
      {"\xFF", r},                                       // never valid
      {"\xF0\x9F\x94\x91\x80", "\xF0\x9F\x94\x91" + r},  // valid, then a stray byte
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(GetUtfStringFromBytes(AsBytes(input)), expected);
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
