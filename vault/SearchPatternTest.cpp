#include "vault/SearchPattern.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>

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
  };
  for (const auto& [pattern, text] : cases) {
    const SearchPattern searchPattern(pattern);
    ASSERT_TRUE(searchPattern.IsValid()) << pattern;
    TextMatches found;
    EXPECT_TRUE(searchPattern.FindAll(text, found)) << pattern;
    EXPECT_EQ(found, QtMatches(pattern, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
        << pattern << " in " << text;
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

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
