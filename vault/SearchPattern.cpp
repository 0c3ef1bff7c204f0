#include "vault/SearchPattern.h"

#include <algorithm>

namespace Tavri::App::PasswordManager::Client {

namespace {

// The length of a counted quantifier ("{2}", "{2,}", "{2,5}") at `at`, or 0 when the brace is a literal.
qsizetype CountedQuantifierLength(const QString& pattern, qsizetype at) {
  qsizetype i = at + 1;
  const auto digits = [&] {
    const qsizetype start = i;
    while (i < pattern.size() && pattern[i].isDigit()) ++i;
    return i > start;
  };
  if (!digits()) return 0;
  if (i < pattern.size() && pattern[i] == u',') {
    ++i;
    digits();
  }
  return i < pattern.size() && pattern[i] == u'}' ? i + 1 - at : 0;
}

// The offset of a quantifier that directly follows another ("a++", "a{2}+"), outside escapes and character
// classes; none when there is none.
std::optional<qsizetype> FindNestedQuantifier(const QString& pattern) {
  bool afterQuantifier = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'\\') {
      ++i;
      afterQuantifier = false;
    } else if (c == u'[') {
      // A ']' right after the opening (or after '^') is a literal member of the class.
      ++i;
      if (i < pattern.size() && pattern[i] == u'^') ++i;
      if (i < pattern.size() && pattern[i] == u']') ++i;
      while (i < pattern.size() && pattern[i] != u']') {
        if (pattern[i] == u'\\') ++i;
        ++i;
      }
      afterQuantifier = false;
    } else if (c == u'*' || c == u'+' || c == u'?') {
      if (afterQuantifier && c == u'+') return i;
      // A '?' after a quantifier makes it lazy, which is allowed; a further quantifier is PCRE's to refuse.
      afterQuantifier = !afterQuantifier;
    } else if (c == u'{' && CountedQuantifierLength(pattern, i) > 0) {
      i += CountedQuantifierLength(pattern, i) - 1;
      afterQuantifier = true;
    } else {
      afterQuantifier = false;
    }
  }
  return std::nullopt;
}

}  // namespace

SearchPattern::SearchPattern(std::string_view keywords)
    : expression_(QString::fromUtf8(keywords.data(), static_cast<qsizetype>(keywords.size())),
                  QRegularExpression::CaseInsensitiveOption) {
  if (!expression_.isValid()) {
    error_ = "The search pattern is not valid: " + expression_.errorString().toStdString() + " at offset " +
             std::to_string(expression_.patternErrorOffset()) + ".";
  } else if (const auto offset = FindNestedQuantifier(expression_.pattern())) {
    error_ = "The search pattern is not valid: nested quantifier at offset " + std::to_string(*offset) + ".";
  } else {
    expression_.optimize();
    const QString& pattern = expression_.pattern();
    empty_ = pattern.isEmpty();
    const bool plain = std::none_of(pattern.begin(), pattern.end(),
                                    [](QChar c) { return QStringView(u"\\^$.|?*+()[]{}").contains(c); });
    if (plain && !pattern.isEmpty()) literal_ = pattern;
  }
}

TextMatches SearchPattern::FindAll(const QString& text) const {
  TextMatches matches;
  if (literal_) {
    for (qsizetype at = text.indexOf(*literal_, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(*literal_, at + literal_->size(), Qt::CaseInsensitive)) {
      matches.push_back({at, literal_->size()});
    }
    return matches;
  }
  auto iterator = expression_.globalMatch(text);
  while (iterator.hasNext()) {
    const auto match = iterator.next();
    matches.push_back({match.capturedStart(), match.capturedLength()});
  }
  return matches;
}

}  // namespace Tavri::App::PasswordManager::Client
