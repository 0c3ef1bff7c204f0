/*
 * Pins down which protocol versions are accepted and the exact wording of each refusal. A table
 * runs ValidateVersion with received and own versions, optional and required; single tests then
 * cover the relay's version, the cutting of long texts and TryParse. The last test checks the
 * version grammar on SemanticVersion itself, where no trimming takes place.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tunnel/SemanticVersion.h"
#include "tunnel/TavriTunnelProtocol.h"

namespace Tavri::Tunnel::Shared {
namespace {

// Appears inside the expected messages below, so changing it means changing them too.
constexpr const char* Label = "peer version";

// One call of ValidateVersion and its expected answer; received may be missing altogether, which
// differs from blank text but is treated alike.
struct VersionCase {
  const char* name;
  std::optional<std::string> received;
  std::string current;
  bool required;
  // None when the version is accepted.
  std::optional<std::string> message;
};

// Found by GoogleTest through argument-dependent lookup, so it stays beside VersionCase.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class ValidateVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ValidateVersionTest, AcceptsOnlyMajorVersionsUpToTheOwn) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(TavriTunnelProtocol::ValidateVersion(Label, c.received, c.current, c.required), c.message);
}

// "1.0.0-" has 6 characters and 58 more make exactly 64, the longest text that is still parsed;
// Long65 is one too many.
const std::string Long64 = "1.0.0-" + std::string(58, 'a');
const std::string Long65 = Long64 + "a";

// In BlanksMakeItTooLong the trimmed text would fit, but the blank counts, and the message quotes
// that blank and the first 63 characters. NewerMajorNormalized loses its blanks and its build
// metadata in the message. The major number of 30 digits is beyond any built-in integer, yet it
// compares correctly because the digits are kept as text. In the last case the blank received
// version is accepted before the broken own version is parsed.
const VersionCase VersionCases[] = {
    {"MissingOptional", std::nullopt, "1.0.0", false, std::nullopt},
    {"BlankOptional", "   ", "1.0.0", false, std::nullopt},
    {"MissingRequired", std::nullopt, "1.0.0", true, "The peer version is missing."},
    {"SpacesRequired", " \t ", "1.0.0", true, "The peer version is missing."},
    {"EmptyRequired", "", "1.0.0", true, "The peer version is missing."},
    {"Same", "1.0.0", "1.0.0", true, std::nullopt},
    {"NewerMinorIgnored", "1.9.0", "1.0.0", true, std::nullopt},
    {"OlderMajor", "0.1.0", "1.0.0", true, std::nullopt},
    {"PreRelease", "1.0.0-beta.2", "1.0.0", true, std::nullopt},
    {"BuildMetadata", "1.0.0+build.7", "1.0.0", true, std::nullopt},
    {"SurroundingBlanks", "  1.2.3 ", "1.0.0", true, std::nullopt},
    {"Exactly64Characters", Long64, "1.0.0", true, std::nullopt},
    {"TwoParts", "1.0", "1.0.0", true, "The received peer version '1.0' is not a valid semantic version."},
    {"LeadingZero", "01.0.0", "1.0.0", true,
     "The received peer version '01.0.0' is not a valid semantic version."},
    {"InnerBlank", "1. 0.0", "1.0.0", true,
     "The received peer version '1. 0.0' is not a valid semantic version."},
    {"EmptyPreRelease", "1.0.0-", "1.0.0", true,
     "The received peer version '1.0.0-' is not a valid semantic version."},
    {"SixtyFiveCharacters", Long65, "1.0.0", true,
     "The received peer version '" + Long64 + "...' is not a valid semantic version."},
    {"BlanksMakeItTooLong", " " + Long64, "1.0.0", true,
     "The received peer version ' " + Long64.substr(0, 63) + "...' is not a valid semantic version."},
    {"NewerMajor", "2.0.0", "1.5.3", true,
     "The received peer version 2.0.0 is newer than this side's peer version 1.5.3; a higher major version "
     "is not "
     "supported."},
    {"NewerMajorNormalized", " 2.0.0-rc.1+build ", "1.5.3", true,
     "The received peer version 2.0.0-rc.1 is newer than this side's peer version 1.5.3; a higher major "
     "version "
     "is not supported."},
    {"MajorBeyond64Bits", "123456789012345678901234567890.0.0", "1.0.0", true,
     "The received peer version 123456789012345678901234567890.0.0 is newer than this side's peer version "
     "1.0.0; "
     "a higher major version is not supported."},
    {"OwnVersionBroken", "1.0.0", "one", true,
     "This side's own peer version 'one' is not a valid semantic version."},
    {"OwnVersionBrokenBlankReceived", "", "one", false, std::nullopt},
};

// The name field becomes part of each test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateVersionTest, ::testing::ValuesIn(VersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TavriTunnelProtocolTest, TheRelayNeedNotStateItsVersionButMayNotBeNewer) {
  // The relay's version is optional, unlike the peer's, which TunnelClient requires.
  EXPECT_EQ(TavriTunnelProtocol::ValidateServerProtocolVersion(std::nullopt), std::nullopt);
  EXPECT_EQ(TavriTunnelProtocol::ValidateServerProtocolVersion("1.4.0"), std::nullopt);
  EXPECT_EQ(
      TavriTunnelProtocol::ValidateServerProtocolVersion("2.0.0"),
      "The received relay protocol version 2.0.0 is newer than this side's relay protocol version 1.0.0; a "
      "higher major version is not supported.");
}

TEST(TavriTunnelProtocolTest, TruncateCutsAfter64UnitsAndAppendsTheSuffix) {
  const std::string sixtyFour(64, 'x');
  EXPECT_EQ(TavriTunnelProtocol::Truncate(sixtyFour), sixtyFour);
  // The limit applies to the quoted text alone: 65 characters give 64 plus the three dots, 67 in
  // all.
  EXPECT_EQ(TavriTunnelProtocol::Truncate(sixtyFour + "y"), sixtyFour + "...");
  EXPECT_EQ(TavriTunnelProtocol::Truncate(""), "");
  // 64 two-byte characters are 128 bytes but still 64 characters.
  std::string accents;
  for (int i = 0; i < 64; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(TavriTunnelProtocol::Truncate(accents), accents);
  // The cut falls between characters, not inside the two bytes of one.
  EXPECT_EQ(TavriTunnelProtocol::Truncate(accents + "\xC3\xA9"), accents + "...");
}

TEST(TavriTunnelProtocolTest, TryParseGivesTheVersionOnlyOnSuccess) {
  EXPECT_FALSE(TavriTunnelProtocol::TryParse(std::nullopt));
  EXPECT_FALSE(TavriTunnelProtocol::TryParse("x"));
  // The blanks are trimmed, and the build metadata after '+' is checked but not kept.
  const auto parsed = TavriTunnelProtocol::TryParse(" 3.2.1-alpha.0+exp.sha.5114f85 ");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Major(), "3");
  EXPECT_EQ(parsed->ToNormalizedString(), "3.2.1-alpha.0");
}

TEST(SemanticVersionTest, FollowsTheGrammarOfSemanticVersioning) {
  // "0A" starts with a zero but is no number, so it may be a pre-release label; "10000aaa" is
  // likewise just a label.
  for (const char* valid :
       {"0.0.0", "10.20.30", "1.1.2-prerelease+meta", "1.0.0-alpha-a.b-c-somethinglong+build.1-aef",
        "1.0.0-0A.is.legal", "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "2.0.0-rc.1+build.123"}) {
    EXPECT_TRUE(SemanticVersion::Parse(valid)) << valid;
  }
  // "1.2.3-0123" fails as a number with a leading zero, "1.2.3-alpha..1" for its empty label and
  // "+invalid" for having no core. The versions with a blank before or after them fail here
  // because trimming is left to TryParse.
  for (const char* invalid :
       {"1", "1.2", "1.2.3.4", "1.2.3-0123", "1.2.3-", "1.2.3+", "+invalid", "-invalid", "1.2.3-alpha..1",
        "1.2.3-alpha_beta", "01.1.1", "1.01.1", "1.1.01", "a.b.c", " 1.0.0", "1.0.0 ", "v1.0.0", ""}) {
    EXPECT_FALSE(SemanticVersion::Parse(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace Tavri::Tunnel::Shared
