/*
 * Holds the page's JSON reader and writer against the JSON library: an accepted text must give the
 * value the library's parser gives, a refused one gives nothing, and a written value must equal
 * the library's dump. Read and Reference take the same UTF-16 text, so one list of cases drives
 * both sides of a comparison.
 */
#include "app/runtime/PageJson.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Components {
namespace {

using nlohmann::json;

// The nesting test uses this limit as its boundary: 16 brackets are read, 17 are refused.
constexpr int kDepth = 16;

std::optional<json> Read(const std::u16string& text) {
  return ReadPageJson(QStringView(text.data(), static_cast<qsizetype>(text.size())), kDepth);
}

// What a general parser makes of the same text.
std::optional<json> Reference(const std::u16string& text) {
  // The last argument turns exceptions off, so a syntax error comes back as a discarded value and
  // becomes nullopt here.
  const json value = json::parse(QString::fromStdU16String(text).toStdString(), nullptr, false);
  return value.is_discarded() ? std::nullopt : std::optional<json>(value);
}

TEST(PageJsonTest, ReadsWhatAGeneralParserReads) {
  // The long integers sit on type limits: 9223372036854775807 is the largest signed 64-bit value,
  // one more still fits unsigned, and 18446744073709551616 fits neither, so the library reads it
  // as a double.
  const std::vector<std::u16string> cases = {
      u"null",
      u"true",
      u"false",
      u" \t\r\n 7 \n",
      u"0",
      u"-0",
      u"-12",
      u"9223372036854775807",
      u"9223372036854775808",
      u"18446744073709551615",
      u"18446744073709551616",
      u"-9223372036854775809",
      u"1.5",
      u"-0.25e-3",
      u"1E+2",
      u"2e10",
      u"\"\"",
      u"\"plain text\"",
      u"\"quote \\\" backslash \\\\ slash \\/ \\b\\f\\n\\r\\t\"",
      u"\"\\u00e4\\u20AC\\ud83d\\ude00\"",
      u"\"raw \u00e4 \u20ac \U0001F600\"",
      u"\"<b>markup</b> & 'quotes'\"",
      u"[]",
      u"{}",
      u"[1,[2,[3]],{}]",
      u"{\"key\":\"Enter\",\"clientX\":10.5,\"n\":null}",
      u"{\"a\":1,\"a\":\"second wins\"}",
      u"[{\"name\":\"f.txt\",\"size\":3,\"content\":\"YWJj\"}]",
      u" [ 1 , 2 ] ",
  };
  for (const std::u16string& text : cases) {
    const std::optional<json> expected = Reference(text);
    // Without this check, a case that both sides refuse would pass as two equal nullopts.
    ASSERT_TRUE(expected) << QString::fromStdU16String(text).toStdString();
    EXPECT_EQ(Read(text), expected) << QString::fromStdU16String(text).toStdString();
  }
}

TEST(PageJsonTest, RefusesWhatIsNotOneJsonValue) {
  const std::u16string lone = std::u16string(u"\"a") + char16_t(0xD800) + u"b\"";
  const std::u16string loneLow = std::u16string(u"\"") + char16_t(0xDC00) + u"\"";
  // Some cases fail late: 1e999 is well formed but exceeds a double, and [1]] goes on after a
  // complete value. The tab case holds a raw tab, which JSON forbids inside a string.
  const std::vector<std::u16string> cases = {
      u"",
      u" ",
      u"nul",
      u"truex",
      u"True",
      u"01",
      u"-",
      u"1.",
      u".5",
      u"1e",
      u"+1",
      u"1 2",
      u"[1,]",
      u"[1",
      u"{\"a\"}",
      u"{\"a\":}",
      u"{a:1}",
      u"{\"a\":1,}",
      u"\"open",
      u"\"bad \\x escape\"",
      u"\"\\u12\"",
      u"\"\\ud83d\"",
      u"\"\\ud83d\\u0041\"",
      u"\"\\ude00\"",
      lone,
      loneLow,
      u"\"tab\there\"",
      u"'single'",
      u"1e999",
      u"[1]]",
  };
  for (const std::u16string& text : cases) {
    EXPECT_FALSE(Read(text)) << QString::fromStdU16String(text).toStdString();
  }
}

TEST(PageJsonTest, NestingBeyondTheDepthIsRefused) {
  const auto nested = [](int depth) {
    return std::u16string(static_cast<std::size_t>(depth), u'[') +
           std::u16string(static_cast<std::size_t>(depth), u']');
  };
  EXPECT_TRUE(Read(nested(kDepth)));
  EXPECT_FALSE(Read(nested(kDepth + 1)));
  // The object counts as a level too: 1 + 16 = 17.
  EXPECT_FALSE(Read(u"{\"a\":" + nested(kDepth) + u"}"));
}

// The page reads what a plain dump would have sent, however often the text had to grow on the way.
TEST(PageJsonTest, WritesWhatAPlainDumpWrites) {
  const std::vector<std::pair<const char*, json>> cases = {
      {"a number", 42},
      {"an empty object", json::object()},
      {"text needing escapes", "quote \" backslash \\ tab \t control \x01"},
      {"text beyond ASCII", "\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x9c\x93 \xf0\x9f\x98\x80"},
      {"invalid UTF-8, replaced", std::string("ok \xff\xfe end")},
      {"a long text", std::string(100'000, 'x')},
      {"a tree",
       json{{"root", 1},
            {"trees",
             {{"2", {{"t", "div"}, {"p", {{"modelValue", "typed"}}}, {"c", json::array({"a", 2.5})}}}}},
            {"removed", json::array()}}},
  };
  for (const auto& [what, value] : cases) {
    // -1 asks for a single line and false keeps non-ASCII text as UTF-8; with the default error
    // handler, dump would throw on the invalid bytes.
    EXPECT_EQ(WritePageJson(value), value.dump(-1, ' ', false, json::error_handler_t::replace)) << what;
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
