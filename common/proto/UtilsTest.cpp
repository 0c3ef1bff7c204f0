/*
 * Pins down the results of the helpers with small inputs and exact outputs. The report tests
 * compare the text to the letter, so new wording or punctuation in a report fails here.
 */
#include "common/proto/Utils.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Hex;

// Builds the expected value from four bytes, lowest first, so the cases do not depend on the byte
// order of the machine. The argument must hold at least four bytes.
int32_t FromLittleEndian(Bytes b) {
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

TEST(UtilsTest, HashCodeXorsLittleEndianWords) {
  // In the five-byte case the leftover 05 meets 01 and gives 04; the repeated DE AD BE EF cancels
  // itself out.
  const std::vector<std::pair<Bytes, int32_t>> cases = {
      {{}, 0},
      {Hex("01 02 03 04 05"), FromLittleEndian(Hex("04 02 03 04"))},
      {Hex("61 62 63"), FromLittleEndian(Hex("61 62 63 00"))},
      {Hex("DE AD BE EF DE AD BE EF"), 0},
      {Hex("FF FF FF FF"), -1},
  };
  for (const auto& [bytes, hash] : cases) EXPECT_EQ(Utils::GetHashCode(bytes), hash);
}

TEST(UtilsTest, CombineJoinsInOrder) {
  EXPECT_EQ(Utils::Combine({}, Hex("01 02 03")), Hex("01 02 03"));
  EXPECT_EQ(Utils::Combine(Hex("0A"), Hex("0B 0C")), Hex("0A 0B 0C"));
}

TEST(UtilsTest, ValidityChecks) {
  EXPECT_TRUE(Utils::IsValidUsername("alice.smith"));
  EXPECT_FALSE(Utils::IsValidUsername("Alice"));
  EXPECT_FALSE(Utils::IsValidUsername(""));
  EXPECT_FALSE(Utils::IsValidUsername("al ice"));
  EXPECT_TRUE(Utils::IsValidDomain("example.org"));
  EXPECT_FALSE(Utils::IsValidDomain("example"));
  EXPECT_FALSE(Utils::IsValidDomain("-bad.org"));
  EXPECT_TRUE(Utils::IsValidEmail("a.b@example.org"));
  EXPECT_FALSE(Utils::IsValidEmail("a.b@example"));
  EXPECT_FALSE(Utils::IsValidEmail("@example.org"));
}

TEST(UtilsTest, ParseRecipients) {
  EXPECT_TRUE(Utils::ParseRecipients(" ,;\r\n ;; ").empty());
  // Both spellings of bob become the same name and both stay; "Not Valid" is dropped for its
  // space.
  EXPECT_EQ(Utils::ParseRecipients("  bob ; BOB,Not Valid,carol"),
            (std::vector<std::string>{"bob", "bob", "carol"}));
}

TEST(UtilsTest, StringDifferenceEntries) {
  std::string report;
  Utils::StringDifference(report, "Name", std::nullopt, "");
  EXPECT_EQ(report, "");
  Utils::StringDifference(report, "Name", "a", std::nullopt);
  EXPECT_EQ(report, "Name is 'a', not '(none)'.");
  Utils::StringDifferenceDekPay(report, "User", "x", "y");
  EXPECT_EQ(report, "Name is 'a', not '(none)'.; User: key 'x', data 'y'.");
  Utils::StringDifference(report, std::nullopt, "p", "q");
  // Two spaces follow the semicolon, one from the separator and one from the text before the
  // value, because no label stands between them.
  EXPECT_EQ(report.substr(report.size() - 19), ";  is 'p', not 'q'.");
}

TEST(UtilsTest, DictionaryDifferenceOrderAndMarkers) {
  std::string report;
  // k2 is equal on both sides and leaves no entry; k1 and k3 each lack a partner.
  Utils::DictionaryDifference(report, {{"k1", "x"}, {"k2", "y"}}, {{"k2", "y"}, {"k3", "z"}});
  EXPECT_EQ(report, "k1 is 'x', not '(missing)'.; k3 is '(missing)', not 'z'.");

  std::string nullVsEmpty;
  Utils::DictionaryDifference(nullVsEmpty, {{"k", std::nullopt}}, {{"k", ""}});
  EXPECT_EQ(nullVsEmpty, "");
  std::string nullVsMissing;
  // A null value equals an empty one above, yet here it still differs from a key that is not
  // there.
  Utils::DictionaryDifference(nullVsMissing, {{"k", std::nullopt}}, {});
  EXPECT_EQ(nullVsMissing, "k is '(none)', not '(missing)'.");
}

}  // namespace
}  // namespace Vorkel::Common::Proto
