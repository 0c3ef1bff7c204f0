#include "vault/SearchPattern.h"

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Client {
namespace {

TEST(SearchPatternTest, Validity) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true},         {"abc", true},  {"c\\+\\+", true}, {"[+]+", true},    {"[]+]+", true},
      {"[^]+]+", true},   {"a+?", true},  {"a{2}?", true},   {"a{2,}", true},   {"{x}+", true},
      {"a|+", false},     {"c++", false}, {"a*+", false},    {"a?+", false},    {"a{2}+", false},
      {"a{2,5}+", false}, {"(", false},   {"[", false},      {"a{2,1}", false}, {"\\", false},
  };
  for (const auto& [pattern, valid] : cases) {
    const SearchPattern searchPattern(pattern);
    EXPECT_EQ(searchPattern.IsValid(), valid) << pattern;
    EXPECT_EQ(searchPattern.Error().has_value(), !valid) << pattern;
  }
}

TEST(SearchPatternTest, MatchesIgnoreCase) {
  const SearchPattern pattern("straße");
  ASSERT_TRUE(pattern.IsValid());
  EXPECT_TRUE(pattern.Expression().match(QStringLiteral("STRAßE")).hasMatch());
}

// Plain-text patterns take a faster path; it must find exactly what the expression finds.
TEST(SearchPatternTest, PlainTextFindsWhatTheExpressionFinds) {
  const std::vector<std::pair<QString, QString>> cases{
      {u"aa"_qs, u"aaaaa"_qs},
      {u"item 1"_qs, u"Item 1, ITEM 10, item 100"_qs},
      {u"straße"_qs, u"STRASSE Straße STRAßE"_qs},
      {u"s"_qs, u"ſ s S"_qs},
      {u"k"_qs, u"K k \u212A"_qs},
      {u"σ"_qs, u"ΣΑΣ σας"_qs},
      {u"a"_qs, u"\U0001F600a\U0001F600A"_qs},
      {u"é"_qs, u"É e\u0301 é"_qs},
      {u"x"_qs, u""_qs},
  };
  for (const auto& [pattern, text] : cases) {
    const SearchPattern searchPattern(pattern.toStdString());
    ASSERT_TRUE(searchPattern.IsValid());
    TextMatches expected;
    auto iterator = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).globalMatch(text);
    while (iterator.hasNext()) {
      const auto match = iterator.next();
      expected.push_back({match.capturedStart(), match.capturedLength()});
    }
    EXPECT_EQ(searchPattern.FindAll(text), expected) << pattern.toStdString() << " in " << text.toStdString();
  }
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client
