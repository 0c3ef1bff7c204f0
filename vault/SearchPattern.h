#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {

// The item list's search pattern: a case-insensitive regular expression, as QRegularExpression compiles it
// (PCRE2 in UTF mode), matched directly on the records' UTF-8 texts so that a keystroke converts no text.
//
// A backtracking matcher can take exponential time on patterns such as "(a+)+$"; so every match has a step
// limit and a whole search a deadline, and a search that reaches either ends as "too complex" instead of
// freezing the application.
//
// Possessive quantifiers ("a++") are refused as nested quantifiers, so that a user who types "c++" is told
// the pattern is not valid instead of silently getting every item with a "c". "\C" (one byte of a character)
// is refused: its meaning would depend on how the matcher stores the text.
class SearchPattern {
 public:
  explicit SearchPattern(std::string_view keywords);
  ~SearchPattern();
  SearchPattern(const SearchPattern&) = delete;
  SearchPattern& operator=(const SearchPattern&) = delete;

  bool IsValid() const { return !error_; }
  // Why the pattern is not valid; none when it is.
  const std::optional<std::string>& Error() const { return error_; }
  bool IsEmpty() const { return empty_; }
  // The pattern when it holds no special character: it then matches exactly where its text occurs (ignoring
  // case), so any text that it matches also holds a match of each part of it.
  const std::optional<std::string>& Literal() const { return literal_; }

  // Starts the time that a search over `items` items may take: the deadline grows with the list, so that a
  // bound hit over a large list means the pattern, not the list size, is to blame.
  void StartSearch(size_t items);
  // Appends every match in the UTF-8 text to `matches`, as a global match of QRegularExpression finds them,
  // in UTF-16 code units as the page counts them. False when a match needed more steps than allowed or the
  // search's deadline passed; `matches` is then incomplete.
  bool FindAll(std::string_view text, TextMatches& matches) const;
  // The same for a text known to be valid UTF-8, which the matcher then need not check.
  bool FindAllInValidUtf8(std::string_view text, TextMatches& matches) const;

  static constexpr std::string_view kTooComplexText =
      "The search pattern is too complex: matching it takes too long. Simplify it, for example by avoiding "
      "repeats inside repeats such as (a+)+.";

 private:
  // The compiled expression and its match state, kept out of this header with PCRE2's macros.
  struct Compiled;
  enum class Outcome { Done, TooComplex, NotUtf8 };

  template <class Matches>
  Outcome FindAllValid(std::string_view text, Matches& matches, bool checked) const;
  // True when the plain text can be found without the matcher in this text.
  bool IsFoldedAsciiMatch(std::string_view text) const;
  // Done, or TooComplex once its comparisons outlast the search's deadline.
  template <class Matches>
  Outcome FindFoldedAscii(std::string_view text, Matches& matches) const;

  bool PastDeadline() const;
  // Matches count in 32 bits; the search index holds no longer text.
  static void RefuseLongerThanMatchesCount(std::string_view text);

  std::unique_ptr<Compiled> compiled_;
  std::optional<std::string> error_;
  std::optional<std::string> literal_;
  // The plain text in lower case when it is all ASCII, which a scan of the bytes finds exactly as the matcher
  // would; and whether one of its letters also matches a character beyond ASCII ("k" the Kelvin sign, "s" the
  // long s), when only a text that is all ASCII may be scanned.
  std::optional<std::string> foldedAscii_;
  bool matchesBeyondAscii_ = false;
  bool empty_ = false;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  mutable unsigned checks_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Client
