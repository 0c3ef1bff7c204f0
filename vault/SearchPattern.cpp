#include "vault/SearchPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QRegularExpression>
#include <QString>

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace Tavri::App::PasswordManager::Client {

namespace {

// One match may take this many steps of the matcher: far more than any pattern needs on the texts of an item,
// and reached within about a millisecond.
constexpr uint32_t kMatchStepLimit = 200'000;
// A whole search may take this long per 10,000 items (and at least this long), which keeps a search of
// 10,000 items, its sort included, under a tenth of a second.
constexpr auto kSearchTimePer10000Items = std::chrono::milliseconds(60);
// The deadline is read once per this many texts.
constexpr unsigned kTextsPerClockRead = 32;
// And by the plain-text scan once per this many bytes compared within one text, for search texts longer
// than kLongSearchText: such a text compared at every place where its first letter stands in a long note
// costs their product. A shorter one costs at most that many times the note, and no count.
constexpr size_t kComparedBytesPerClockRead = 1 << 20;
constexpr size_t kLongSearchText = 64;

bool IsBoundError(int code) {
  return code == PCRE2_ERROR_MATCHLIMIT || code == PCRE2_ERROR_DEPTHLIMIT || code == PCRE2_ERROR_HEAPLIMIT ||
         code == PCRE2_ERROR_JIT_STACKLIMIT;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The letters whose case-insensitive match includes a character beyond ASCII.
bool MatchesBeyondAscii(char folded) { return folded == 'k' || folded == 's'; }

// Set bits of a word, without the processor instruction, which the build does not assume.
uint32_t CountBits(uint32_t bits) {
  bits = bits - ((bits >> 1) & 0x55555555u);
  bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
  return (((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// Sixteen bytes of text, the last block padded with zeros.
__m128i LoadBlock(const char* at, size_t available) {
  if (available == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  alignas(16) char padded[16] = {};
  std::memcpy(padded, at, available);
  return _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
}

bool IsUtfError(int code) { return code <= PCRE2_ERROR_UTF8_ERR1 && code >= PCRE2_ERROR_UTF8_ERR21; }

// Counts UTF-16 code units of UTF-8 text as the matches move forward through it.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) : text_(text) {}
  qsizetype At(size_t byte) {
    if (byte < byte_) byte_ = units_ = 0;
    for (; byte_ < byte && byte_ < text_.size(); ++byte_) {
      const auto c = static_cast<unsigned char>(text_[byte_]);
      if ((c & 0xC0) != 0x80) units_ += c >= 0xF0 ? 2 : 1;
    }
    return units_;
  }

 private:
  std::string_view text_;
  size_t byte_ = 0;
  qsizetype units_ = 0;
};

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

struct SearchPattern::Compiled {
  ~Compiled() {
    pcre2_match_data_free(matchData);
    pcre2_match_context_free(matchContext);
    pcre2_jit_stack_free(jitStack);
    pcre2_code_free(code);
  }
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* matchContext = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  // After an empty match at a line break "\r\n" the next try starts after both, as QRegularExpression does.
  bool crlfNewlines = false;

  int Match(std::string_view text, size_t offset, uint32_t options) const {
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, options,
                       matchData, matchContext);
  }
};

SearchPattern::SearchPattern(std::string_view keywords) {
  // QRegularExpression judges validity and words the errors, so that they stay what the user knows.
  const QRegularExpression expression(
      QString::fromUtf8(keywords.data(), static_cast<qsizetype>(keywords.size())),
      QRegularExpression::CaseInsensitiveOption);
  if (!expression.isValid()) {
    error_ = "The search pattern is not valid: " + expression.errorString().toStdString() + " at offset " +
             std::to_string(expression.patternErrorOffset()) + ".";
    return;
  }
  if (const auto offset = FindNestedQuantifier(expression.pattern())) {
    error_ = "The search pattern is not valid: nested quantifier at offset " + std::to_string(*offset) + ".";
    return;
  }
  const std::string pattern = expression.pattern().toStdString();
  empty_ = pattern.empty();
  const bool plain = std::none_of(pattern.begin(), pattern.end(), [](char c) {
    return std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos;
  });
  if (plain && !empty_) literal_ = pattern;
  if (literal_ && IsAscii(*literal_)) {
    foldedAscii_.emplace();
    std::transform(literal_->begin(), literal_->end(), std::back_inserter(*foldedAscii_), FoldAscii);
    matchesBeyondAscii_ = std::any_of(foldedAscii_->begin(), foldedAscii_->end(), MatchesBeyondAscii);
  }

  compiled_ = std::make_unique<Compiled>();
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // The options of a case-insensitive QRegularExpression.
  compiled_->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_UTF | PCRE2_CASELESS | PCRE2_NEVER_BACKSLASH_C, &errorCode, &errorOffset, nullptr);
  if (!compiled_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    error_ = "The search pattern is not valid: " + std::string(reinterpret_cast<const char*>(message)) + ".";
    compiled_.reset();
    return;
  }
  pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
  uint32_t newline = 0;
  if (pcre2_pattern_info(compiled_->code, PCRE2_INFO_NEWLINE, &newline) != 0) {
    pcre2_config(PCRE2_CONFIG_NEWLINE, &newline);
  }
  compiled_->crlfNewlines =
      newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;
  compiled_->matchData = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
  compiled_->matchContext = pcre2_match_context_create(nullptr);
  compiled_->jitStack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
  pcre2_jit_stack_assign(compiled_->matchContext, nullptr, compiled_->jitStack);
  pcre2_set_match_limit(compiled_->matchContext, kMatchStepLimit);
  pcre2_set_depth_limit(compiled_->matchContext, kMatchStepLimit);
}

SearchPattern::~SearchPattern() = default;

void SearchPattern::StartSearch(size_t items) {
  const auto blocks = std::max<size_t>(1, (items + 9999) / 10000);
  deadline_ = std::chrono::steady_clock::now() + kSearchTimePer10000Items * blocks;
  checks_ = 0;
}

bool SearchPattern::PastDeadline() const {
  if (++checks_ % kTextsPerClockRead != 0) return false;
  return std::chrono::steady_clock::now() > deadline_;
}

void SearchPattern::RefuseLongerThanMatchesCount(std::string_view text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("The text is too long.");
}

bool SearchPattern::FindAll(std::string_view text, TextMatches& matches) const {
  RefuseLongerThanMatchesCount(text);
  if (!compiled_) return true;
  if (PastDeadline()) return false;
  const auto outcome = FindAllValid(text, matches, false);
  if (outcome != Outcome::NotUtf8) return outcome == Outcome::Done;
  // Not valid UTF-8: match what the text reads as once decoded, as QString shows it.
  const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QByteArray repaired = decoded.toUtf8();
  return FindAllValid(std::string_view(repaired.data(), static_cast<size_t>(repaired.size())), matches,
                      true) == Outcome::Done;
}

bool SearchPattern::FindAllInValidUtf8(std::string_view text, TextMatches& matches) const {
  RefuseLongerThanMatchesCount(text);
  if (!compiled_) return true;
  if (PastDeadline()) return false;
  return FindAllValid(text, matches, true) == Outcome::Done;
}

bool SearchPattern::IsFoldedAsciiMatch(std::string_view text) const {
  return foldedAscii_ && (!matchesBeyondAscii_ || IsAscii(text));
}

template <class Matches>
SearchPattern::Outcome SearchPattern::FindFoldedAscii(std::string_view text, Matches& matches) const {
  const std::string& needle = *foldedAscii_;
  const size_t length = needle.size();
  const bool letter = needle[0] >= 'a' && needle[0] <= 'z';
  // Sixteen bytes at a time: where the first character may start, and which bytes begin a character (a
  // four-byte character counts twice in UTF-16).
  const __m128i fold = _mm_set1_epi8(letter ? 'a' - 'A' : 0);
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
  const __m128i fourByteLead = _mm_set1_epi8(static_cast<char>(0xF0));
  uint32_t unitsBefore = 0;
  // Where a match may start: a global match goes on after the end of the one before.
  size_t free = 0;
  size_t compared = 0;
  for (size_t block = 0; block < text.size(); block += 16) {
    const size_t available = std::min<size_t>(16, text.size() - block);
    const __m128i bytes = LoadBlock(text.data() + block, available);
    const auto inText = static_cast<uint32_t>((1u << available) - 1);
    const auto starts = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, lastContinuation)));
    const auto wide =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, fourByteLead), bytes)));
    // Both in one word: the units of the bytes below a position are the set bits below it in either half.
    const uint32_t units = ((wide & inText) << 16) | (starts & inText);
    uint32_t candidates =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, fold), first))) & inText;
    for (; candidates != 0; candidates &= candidates - 1) {
      const auto offset = static_cast<unsigned>(std::countr_zero(candidates));
      const size_t at = block + offset;
      if (at < free || text.size() - at < length) continue;
      if (length > kLongSearchText && (compared += length) >= kComparedBytesPerClockRead) {
        compared = 0;
        if (std::chrono::steady_clock::now() > deadline_) return Outcome::TooComplex;
      }
      if (!std::equal(needle.begin() + 1, needle.end(), text.begin() + static_cast<ptrdiff_t>(at) + 1,
                      [](char folded, char c) { return folded == FoldAscii(c); })) {
        continue;
      }
      const uint32_t below = (1u << offset) - 1;
      matches.push_back(
          {unitsBefore + CountBits(units & ((below << 16) | below)), static_cast<uint32_t>(length)});
      free = at + length;
    }
    unitsBefore += CountBits(units);
  }
  return Outcome::Done;
}

template <class Matches>
SearchPattern::Outcome SearchPattern::FindAllValid(std::string_view text, Matches& matches,
                                                   bool valid) const {
  if (valid && IsFoldedAsciiMatch(text)) return FindFoldedAscii(text, matches);
  Utf16Cursor cursor(text);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled_->matchData);
  size_t offset = 0;
  bool previousEmpty = false;
  uint32_t checked = valid ? PCRE2_NO_UTF_CHECK : 0;
  while (offset <= text.size()) {
    int result;
    if (!previousEmpty) {
      result = compiled_->Match(text, offset, checked);
    } else {
      result = compiled_->Match(text, offset, checked | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
      if (result == PCRE2_ERROR_NOMATCH) {
        ++offset;
        if (compiled_->crlfNewlines && offset < text.size() && text[offset - 1] == '\r' &&
            text[offset] == '\n') {
          ++offset;
        } else {
          while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        }
        if (offset > text.size()) break;
        result = compiled_->Match(text, offset, checked);
      }
    }
    if (result == PCRE2_ERROR_NOMATCH) break;
    if (result < 0) {
      if (IsBoundError(result)) return Outcome::TooComplex;
      // Only the first match checks the text, so nothing has been appended yet.
      if (IsUtfError(result)) return Outcome::NotUtf8;
      break;
    }
    checked = PCRE2_NO_UTF_CHECK;
    const size_t start = ovector[0];
    const size_t end = std::max(ovector[0], ovector[1]);
    const qsizetype startUnits = cursor.At(start);
    const qsizetype lengthUnits = cursor.At(end) - startUnits;
    matches.push_back({static_cast<uint32_t>(startUnits), static_cast<uint32_t>(lengthUnits)});
    previousEmpty = start == end;
    offset = end;
  }
  return Outcome::Done;
}

}  // namespace Tavri::App::PasswordManager::Client
