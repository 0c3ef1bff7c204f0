#pragma once

#include <QRegularExpression>

#include <optional>
#include <string>
#include <string_view>

#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {

// The item list's search pattern: a case-insensitive regular expression. Possessive quantifiers ("a++") are
// refused as nested quantifiers, so that a user who types "c++" is told the pattern is not valid instead of
// silently getting every item with a "c".
class SearchPattern {
 public:
  explicit SearchPattern(std::string_view keywords);

  bool IsValid() const { return !error_; }
  // Why the pattern is not valid; none when it is.
  const std::optional<std::string>& Error() const { return error_; }
  const QRegularExpression& Expression() const { return expression_; }
  bool IsEmpty() const { return empty_; }

  // Every match in the text, as a global match of the expression finds them. A pattern without special
  // characters is looked for as plain text, which finds the same matches without the expression's cost.
  TextMatches FindAll(const QString& text) const;

 private:
  QRegularExpression expression_;
  std::optional<std::string> error_;
  std::optional<QString> literal_;
  bool empty_ = false;
};

}  // namespace Tavri::App::PasswordManager::Client
