#include "vault/SearchPattern.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>

#include "vault/SearchIndex.h"

namespace Tavri::App::PasswordManager::Client {
namespace {

TEST(SearchPatternTest, Validity) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true},         {"abc", true},  {"c\\+\\+", true}, {"[+]+", true},    {"[]+]+", true},
      {"[^]+]+", true},   {"a+?", true},  {"a{2}?", true},   {"a{2,}", true},   {"{x}+", true},
      {"a|+", false},     {"c++", false}, {"a*+", false},    {"a?+", false},    {"a{2}+", false},
      {"a{2,5}+", false}, {"(", false},   {"[", false},      {"a{2,1}", false}, {"\\", false},
      {"a\\Cb", false},
  };
  for (const auto& [pattern, valid] : cases) {
    const SearchPattern searchPattern(pattern);
    EXPECT_EQ(searchPattern.IsValid(), valid) << pattern;
    EXPECT_EQ(searchPattern.Error().has_value(), !valid) << pattern;
  }
}

TextMatches QtMatches(const std::string& pattern, const QString& text) {
  TextMatches matches;
  auto iterator =
      QRegularExpression(QString::fromStdString(pattern), QRegularExpression::CaseInsensitiveOption)
          .globalMatch(text);
  while (iterator.hasNext()) {
    const auto match = iterator.next();
    matches.push_back(
        {static_cast<uint32_t>(match.capturedStart()), static_cast<uint32_t>(match.capturedLength())});
  }
  return matches;
}

// The matcher works on UTF-8 and counts in UTF-16; it must find exactly what a case-insensitive
// QRegularExpression finds in the same text: case folding beyond ASCII, characters outside the basic plane,
// empty matches and how a global match steps past them, line breaks of either kind, and text that is not
// valid UTF-8.
TEST(SearchPatternTest, FindsWhatQRegularExpressionFinds) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"aa", "aaaaa"},
      {"item 1", "Item 1, ITEM 10, item 100"},
      {"straße", "STRASSE Straße STRAßE"},
      {"s", "ſ s S"},
      {"k", "K k \u212A"},
      {"σ", "ΣΑΣ σας"},
      {"a", "\U0001F600a\U0001F600A"},
      {"é", "É e\u0301 é"},
      {"x", ""},
      {"пароль", "Пароль ПАРОЛЬ пароль"},
      {"密码", "备用密码 密码"},
      {"^g", "gmail\nGoogle"},
      {"(?m)^g", "gmail\nGoogle"},
      {"\\d{4}", "PIN 1234, 56789"},
      {"bank|card", "Card of the BANK"},
      {"a*", "baaac"},
      {"", "héllo"},
      {"\\b", "one two"},
      {"(?=\U0001F600)", "a\U0001F600b\U0001F600"},
      {"$", "line\r\nnext\n"},
      {"(*CRLF)(?m)$", "line\r\nnext\r\n"},
      {"(*ANY)(?m)^", "a\r\nb\nc"},
      {"x*", "\U0001F600\U0001F600"},
      {"\\w+", "naïve café łódź"},
      {".",
       "a\xff"
       "b"},
      {"b",
       "\xc3\x28"
       "b\xe2\x82"
       "B"},
      // Plain ASCII text, which is found without the matcher: matches across and at the ends of 16-byte
      // blocks, after characters of several UTF-8 and UTF-16 lengths, cut off by the end of the text, and
      // letters whose match goes beyond ASCII in text with and without such characters.
      {"a", std::string(15, 'x') + "aA" + std::string(14, 'x') + "a"},
      {"gMail", "GMAIL gmail gmai gMaIl"},
      {"abc", std::string(14, '.') + "abc" + std::string(30, '.') + "ab"},
      {"ab", std::string(16, 'b') + "AB"},
      {"a", "\U0001F600a\u00e9A\u212Aa\u0430a\U0001F600\U0001F600a"},
      {"@e", "x@E.org john@example.org"},
      {"1-2", "1-2-1-2-1-2"},
      {"a b", "a  b a b A B"},
      {"k", "kK\u212Ak"},
      {"k", "kK k"},
      {"S", "s\u017FS"},
      {"ask", "ASK as\u212A a\u017Fk"},
  };
  for (const auto& [pattern, text] : cases) {
    const SearchPattern searchPattern(pattern);
    ASSERT_TRUE(searchPattern.IsValid()) << pattern;
    const auto expected =
        QtMatches(pattern, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    TextMatches found;
    EXPECT_TRUE(searchPattern.FindAll(text, found)) << pattern;
    EXPECT_EQ(found, expected) << pattern << " in " << text;
    if (!SearchIndex::IsValidUtf8(text)) continue;
    TextMatches foundInValid;
    EXPECT_TRUE(searchPattern.FindAllInValidUtf8(text, foundInValid)) << pattern;
    EXPECT_EQ(foundInValid, expected) << pattern << " in " << text;
  }
}

// Plain ASCII text is found by scanning the bytes, which is right only when no character beyond ASCII
// matches one of its characters case-insensitively: each plain ASCII character, searched in a text of every
// character there is, must find exactly what QRegularExpression finds.
TEST(SearchPatternTest, EveryPlainAsciiCharacterMatchesWhatQRegularExpressionMatches) {
  QString everyCharacter;
  for (char32_t code = 1; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    everyCharacter.append(QString::fromUcs4(&code, 1));
  }
  const QByteArray utf8 = everyCharacter.toUtf8();
  const std::string_view text(utf8.data(), static_cast<size_t>(utf8.size()));
  for (char c = ' '; c <= '~'; ++c) {
    const std::string pattern(1, c);
    const SearchPattern searchPattern(pattern);
    if (!searchPattern.Literal()) continue;
    TextMatches found;
    ASSERT_TRUE(searchPattern.FindAllInValidUtf8(text, found)) << pattern;
    EXPECT_EQ(found, QtMatches(pattern, everyCharacter)) << pattern;
  }
}

TEST(SearchPatternTest, PlainTextIsKnownAsSuch) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"gmail", "gmail"},    {"item 1", "item 1"}, {"пароль", "пароль"},  {"g.com", std::nullopt},
      {"a|b", std::nullopt}, {"", std::nullopt},   {"\\d", std::nullopt},
  };
  for (const auto& [pattern, literal] : cases)
    EXPECT_EQ(SearchPattern(pattern).Literal(), literal) << pattern;
}

// One text on which a backtracking matcher needs exponential time stops at the step limit, quickly.
TEST(SearchPatternTest, CatastrophicMatchStopsAtTheStepLimit) {
  const std::string text = std::string(40, 'a') + "!";
  for (const std::string pattern : {"(a+)+$", "(a|aa)+$", "(\\w+\\s?)+$", "^(a?){30}a{30}$"}) {
    SearchPattern searchPattern(pattern);
    ASSERT_TRUE(searchPattern.IsValid()) << pattern;
    searchPattern.StartSearch(1);
    TextMatches found;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(searchPattern.FindAll(text, found)) << pattern;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << pattern;
  }
}

// A plain search text is compared wherever its first letter stands: a long one against a long note of that
// letter costs their product, and stops at the search's deadline as a hostile pattern does.
TEST(SearchPatternTest, ALongPlainSearchInALongNoteStopsAtTheDeadline) {
  const std::string note(1 << 20, 'a');
  SearchPattern searchPattern(std::string(1000, 'a') + "b");
  ASSERT_TRUE(searchPattern.Literal());
  searchPattern.StartSearch(1);
  TextMatches found;
  EXPECT_FALSE(searchPattern.FindAllInValidUtf8(note, found));

  // A short one goes through the same note to the end (the deadline of a large list: a loaded machine must
  // not fail this).
  SearchPattern shortPattern("aab");
  shortPattern.StartSearch(1'000'000);
  EXPECT_TRUE(shortPattern.FindAllInValidUtf8(note + "b", found));
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
