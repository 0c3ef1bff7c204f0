/*
 * Checks how QR command texts are written and read: pairs go in through setters, out through
 * ToQrString and back in through Create or Parse. Two tables drive the reading tests, one of texts
 * that must give certain pairs and one of texts that must be refused with a certain message while
 * the earlier pairs stay. The later tests cover the key pattern, two other records in the same
 * text form, and the complete text that a TunnelClient offers for fixed keys.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/proto/Keys.h"
#include "tunnel/KeyString.h"
#include "tunnel/QrBackupImage.h"
#include "tunnel/QrCommand.h"
#include "tunnel/TunnelClient.h"

namespace Vorkel::Common::Data {
namespace {

using Pairs = QrKeyValueBase::Parameters;

TEST(QrCommandTest, ANewCommandIsEmptyAndValid) {
  const QrCommand command;
  EXPECT_EQ(command.ToQrString(), "");
  EXPECT_TRUE(command.IsValidCmd());
  EXPECT_EQ(command.ParseError(), std::nullopt);
  // A key that was never set reads as the empty text, so these getters cannot tell a missing key
  // from an empty value.
  for (const std::string& value :
       {command.QrVer(), command.Cmd(), command.Server(), command.ClientPubHash(), command.SessionKey(),
        command.ClientProtocolVersion(), command.App(), command.ClientPub()}) {
    EXPECT_EQ(value, "");
  }
}

TEST(QrCommandTest, PairsKeepTheOrderInWhichTheyWereFirstSet) {
  QrCommand command;
  command.SetCmd("unwrap");
  EXPECT_EQ(command.ToQrString(), "cmd=unwrap");
  command.SetQrVer("2");
  // Setting cmd again replaces its value in place; the pair does not move behind ver.
  command.SetCmd("wrap");
  EXPECT_EQ(command.ToQrString(), "cmd=wrap&ver=2");
}

TEST(QrCommandTest, ValuesArePercentEncodedWithUpperCaseDigitsAndReadBackUnchanged) {
  // The value mixes the separators '&' and '=', the escape sign '%', blanks, the unreserved '~',
  // '-', '_' and '.', and UTF-8 characters of two, three and four bytes. Each byte of a longer
  // character gets an escape of its own, so C3 A9 gives %C3%A9.
  const std::string value = "a&b=c d/e+f?g#h%i~j-k_l.m \xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91";
  QrCommand command;
  command.SetServer(value);
  // An empty value still writes its pair, as "app=".
  command.SetApp("");
  EXPECT_EQ(command.ToQrString(),
            "server=a%26b%3Dc%20d%2Fe%2Bf%3Fg%23h%25i~j-k_l.m%20%C3%A9%E2%82%AC%F0%9F%94%91&app=");

  const QrCommand read = QrCommand::Create(command.ToQrString());
  ASSERT_TRUE(read.IsValidCmd()) << read.ParseError().value_or("");
  EXPECT_EQ(read.Server(), value);
  // Comparing the pairs also covers their order and the empty app.
  EXPECT_EQ(read.Params(), command.Params());
}

struct ParseCase {
  const char* name;
  std::string text;
  Pairs pairs;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ParseCase; a failing case is then shown by its name.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class QrParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(QrParseTest, ReadsThePairs) {
  const QrCommand command = QrCommand::Create(GetParam().text);
  ASSERT_TRUE(command.IsValidCmd()) << command.ParseError().value_or("");
  EXPECT_EQ(command.Params(), GetParam().pairs);
}

// Only the first '=' divides a part, so "cmd=a=b" gives the value "a=b". FF never occurs in UTF-8
// and C0 AF is an overlong form, so those escapes stay as text, yet in "%FF%C3%A9" the valid
// escapes after the bad one are still decoded. Blanks are trimmed from the key but not from the
// value.
const ParseCase ParseCases[] = {
    {"SeparatorInValue", "cmd=a=b", {{"cmd", "a=b"}}},
    {"KeyLowerCasedAndTrimmed", "  CmD  =x", {{"cmd", "x"}}},
    {"PlusStaysPlus", "cmd=a+b", {{"cmd", "a+b"}}},
    {"LowerCaseHex", "cmd=%c3%a9", {{"cmd", "\xC3\xA9"}}},
    {"LonePercentStays", "cmd=100%", {{"cmd", "100%"}}},
    {"PercentWithoutHexStays", "cmd=%zz%4", {{"cmd", "%zz%4"}}},
    {"InvalidUtf8EscapeStays", "cmd=%FFa%C3", {{"cmd", "%FFa%C3"}}},
    {"OverlongEscapeStays", "cmd=%C0%AF", {{"cmd", "%C0%AF"}}},
    {"ValidAfterInvalid", "cmd=%FF%C3%A9", {{"cmd", "%FF\xC3\xA9"}}},
    {"EmptyValue", "cmd=", {{"cmd", ""}}},
    {"ValueNotTrimmed", "cmd= x ", {{"cmd", " x "}}},
};

// The case names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, QrParseTest, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parsing stores the key as "cmd", while GetParam looks for exactly the text it is given.
TEST(QrParseTest, AKeyFoundOnlyInItsParsedForm) {
  const QrCommand command = QrCommand::Create(" CMD=x");
  EXPECT_EQ(command.GetParam(" CMD"), "");
  EXPECT_EQ(command.Cmd(), "x");
}

struct RefusedCase {
  const char* name;
  std::string text;
  std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class QrRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(QrRefusedTest, MarksTheRecordAndKeepsTheEarlierPairs) {
  QrCommand command = QrCommand::Create("cmd=first&ver=2");
  ASSERT_TRUE(command.IsValidCmd());
  command.Parse(GetParam().text);
  EXPECT_FALSE(command.IsValidCmd());
  EXPECT_EQ(command.ParseError(), GetParam().error);
  EXPECT_EQ(command.Params(), (Pairs{{"cmd", "first"}, {"ver", "2"}}));
}

// "cmd=x&" ends in an empty part, which is refused like an empty text. "=x" has nothing before its
// separator, while "  =x" passes that step and fails once its key is trimmed to nothing, hence the
// other message. "CMD" repeats "cmd" because keys are lower-cased before they are compared. The
// NUL case passes its length, 7, since the string would otherwise end at the NUL.
const RefusedCase RefusedCases[] = {
    {"Empty", "", "The part '' has no key before a '=' in the QR command text."},
    {"TrailingPairSeparator", "cmd=x&", "The part '' has no key before a '=' in the QR command text."},
    {"NoSeparator", "cmd=x&ver", "The part 'ver' has no key before a '=' in the QR command text."},
    {"SeparatorFirst", "=x", "The part '=x' has no key before a '=' in the QR command text."},
    {"BlankKey", "  =x", "The key '' is not a valid key in the QR command text."},
    {"KeyOutsidePattern", "c-d=x", "The key 'c-d' is not a valid key in the QR command text."},
    {"KeyWithInnerBlank", "c d=x", "The key 'c d' is not a valid key in the QR command text."},
    {"DuplicateKey", "cmd=x&CMD=y", "The key 'cmd' appears more than once in the QR command text."},
    {"ControlCharacter", "cmd=x\n", "The text holds control characters and is not a QR command text."},
    {"NulCharacter", std::string("cmd=x\0y", 7),
     "The text holds control characters and is not a QR command text."},
};

INSTANTIATE_TEST_SUITE_P(Cases, QrRefusedTest, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QrParseTest, ASuccessfulParseReplacesEveryPairAndClearsTheError) {
  QrCommand command = QrCommand::Create("=bad");
  ASSERT_FALSE(command.IsValidCmd());
  command.Parse("app=b");
  EXPECT_TRUE(command.IsValidCmd());
  EXPECT_EQ(command.Params(), (Pairs{{"app", "b"}}));
}

// IsValidKey neither trims nor lower-cases, so "Key" fails here although a text with that key can
// be parsed.
TEST(QrKeyValueBaseTest, IsValidKeyNeedsTheKeyPattern) {
  EXPECT_TRUE(QrKeyValueBase::IsValidKey("sessionkey"));
  EXPECT_TRUE(QrKeyValueBase::IsValidKey("a_1"));
  EXPECT_FALSE(QrKeyValueBase::IsValidKey(""));
  EXPECT_FALSE(QrKeyValueBase::IsValidKey("   "));
  EXPECT_FALSE(QrKeyValueBase::IsValidKey("Key"));
  EXPECT_FALSE(QrKeyValueBase::IsValidKey("1key"));
}

TEST(QrRecordsTest, KeyStringAndBackupImageReadTheirOwnPairs) {
  Tavri::Shared::Data::KeyString keyString;
  keyString.SetKeyType("aes");
  keyString.SetWrappedKey("a/b=");
  const auto readKey = Tavri::Shared::Data::KeyString::Create(keyString.ToQrString());
  EXPECT_TRUE(readKey.IsValidCmd());
  EXPECT_EQ(readKey.KeyType(), "aes");
  EXPECT_EQ(readKey.WrappedKey(), "a/b=");

  // A name that is present but empty still counts as contained, and the image is valid without a
  // name text.
  const auto named = Tavri::Shared::Data::QrBackupImage::Create("name=&key=k1");
  EXPECT_TRUE(named.ContainsName());
  EXPECT_EQ(named.Name(), "");
  EXPECT_TRUE(named.IsValidBackupImage());
  // IsValid tells whether the text could be read, IsValidBackupImage also whether there is a key
  // to use.
  const auto withoutKey = Tavri::Shared::Data::QrBackupImage::Create("name=n");
  EXPECT_TRUE(withoutKey.IsValid());
  EXPECT_FALSE(withoutKey.IsValidBackupImage());
  // The escapes decode to two blanks, and a blank key counts as none.
  EXPECT_FALSE(Tavri::Shared::Data::QrBackupImage::Create("key=%20%20").IsValidBackupImage());
  EXPECT_FALSE(Tavri::Shared::Data::QrBackupImage::Create("key=k").ContainsName());
}

// The text the phone reads, for fixed keys: the six pairs in their order, values percent-encoded.
TEST(QrCommandTextTest, TheDesktopsCommandTextForFixedInputs) {
  // Without a direction the client takes the desktop's end, "client".
  Tavri::Tunnel::Client::TunnelClient client("https://relay.example:8443/base", "desk", std::nullopt,
                                             nullptr);
  Proto::CryptoKey sessionKey;
  sessionKey.set_key_algo(Proto::KEY_ALGO_AES);
  std::string keyBytes;
  // The counter is an int because a byte could never exceed 0xFF and the loop would not end. It
  // gives 32 bytes, E0 to FF.
  for (int i = 0xE0; i <= 0xFF; ++i) keyBytes += static_cast<char>(i);
  sessionKey.set_key_bytes(keyBytes);
  client.SetSessionKey(sessionKey);
  client.SetTunnelHashId("CLYCEiAhash_id-");

  // The session key travels as base64, whose '+' and '/' must appear as %2B and %2F; the blank in
  // the command becomes %20.
  EXPECT_EQ(client.GetQrString("unwrap key"),
            "ver=2&cmd=unwrap%20key&server=https%3A%2F%2Frelay.example%3A8443%2Fbase&pubhash=CLYCEiAhash_id-&"
            "sessionkey=CAIaIODh4uPk5ebn6Onq6%2Bzt7u%2Fw8fLz9PX29%2Fj5%2Bvv8%2Ff7%2F&protocol=1.0.0");
}

}  // namespace
}  // namespace Vorkel::Common::Data
