/*
 * Reads JSON text from the page into a value and writes values back as text, without leaving stray
 * copies of strings in freed memory. Reader is a recursive descent parser around one position,
 * at_: Value chooses by the next character, and Object and Array call it again one level deeper. A
 * false from any of them travels up to ReadWhole, which wipes what was read so far. For writing,
 * the library's serializer sends its output to WipingOutput, which replaces its buffer by hand.
 */
#include "app/runtime/PageJson.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

#include "app/runtime/ViewNode.h"
#include "common/crypto/SecretMemory.h"
#include "common/crypto/StringExtensions.h"

namespace Tavri::App::PasswordManager::Components {

using nlohmann::json;

namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Has to agree with what AppendUtf8 writes, since String reserves its buffer by this count: U+20AC
// takes 3 bytes, U+1F600 takes 4.
std::size_t Utf8Length(char32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

class Reader {
 public:
  Reader(QStringView text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  std::optional<json> ReadWhole() {
    json value;
    // Only space may follow the value, so "1 2" is refused. The value is declared outside the
    // reading so that its strings can still be reached and wiped after a failure.
    const bool read = Value(value, 0) && (SkipSpace(), at_ == text_.size());
    if (!read) {
      WipeStrings(value);
      return std::nullopt;
    }
    return value;
  }

 private:
  // The end of the text reads as 0, which matches no token: Value then falls through to Number,
  // which fails for want of a digit.
  char32_t Peek() const { return at_ < text_.size() ? text_[at_].unicode() : 0; }

  void SkipSpace() {
    while (at_ < text_.size() && (Peek() == u' ' || Peek() == u'\t' || Peek() == u'\n' || Peek() == u'\r')) {
      ++at_;
    }
  }

  bool Value(json& out, int depth) {
    SkipSpace();
    switch (Peek()) {
      case u'{':
        // The depth is tested before the recursion, so it also bounds the stack. With maxDepth 2,
        // the outer brackets enter at depth 0 and 1, and a third at depth 2 is refused.
        return depth < maxDepth_ && Object(out, depth + 1);
      case u'[':
        return depth < maxDepth_ && Array(out, depth + 1);
      case u'"': {
        std::string text;
        if (!String(text)) return false;
        out = std::move(text);
        return true;
      }
      case u't':
        return Literal(u"true", out, json(true));
      case u'f':
        return Literal(u"false", out, json(false));
      case u'n':
        return Literal(u"null", out, json(nullptr));
      default:
        return Number(out);
    }
  }

  bool Literal(std::u16string_view word, json& out, json value) {
    const auto size = static_cast<qsizetype>(word.size());
    // The length comes first, so that mid is not asked for more than is left. What follows the
    // word is the caller's to judge: "nullx" fails at the x.
    if (text_.size() - at_ < size || text_.mid(at_, size) != QStringView(word.data(), size)) {
      return false;
    }
    at_ += size;
    out = std::move(value);
    return true;
  }

  bool Object(json& out, int depth) {
    ++at_;
    out = json::object();
    SkipSpace();
    if (Peek() == u'}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipSpace();
      std::string key;
      if (Peek() != u'"' || !String(key)) return false;
      SkipSpace();
      if (Peek() != u':') return false;
      ++at_;
      // The member is placed in the object before its value is read, so a half-read value hangs on
      // the root and is wiped with it. A repeated key finds the earlier member: its strings are
      // wiped, and the later value replaces it.
      json& member = out[std::move(key)];
      WipeStrings(member);
      if (!Value(member, depth)) return false;
      SkipSpace();
      if (Peek() == u'}') {
        ++at_;
        return true;
      }
      if (Peek() != u',') return false;
      // The loop now demands another key, so a comma before the closing brace is refused.
      ++at_;
    }
  }

  bool Array(json& out, int depth) {
    ++at_;
    out = json::array();
    SkipSpace();
    if (Peek() == u']') {
      ++at_;
      return true;
    }
    while (true) {
      // A null goes in first and is filled in place, which keeps an unfinished element within
      // reach of the wipe. In "[1,]" the second element starts at the bracket, which is no value,
      // and the array is refused.
      out.push_back(json());
      if (!Value(out.back(), depth)) return false;
      SkipSpace();
      if (Peek() == u']') {
        ++at_;
        return true;
      }
      if (Peek() != u',') return false;
      ++at_;
    }
  }

  // The code point at `at` of a string's content, escapes decoded; moves `at` past it. None for anything
  // that a JSON string may not hold.
  std::optional<char32_t> NextCodePoint(qsizetype& at) const {
    if (at >= text_.size()) return std::nullopt;
    const char32_t unit = text_[at].unicode();
    // JSON allows control characters below U+0020 in a string only as escapes.
    if (unit < 0x20) return std::nullopt;
    if (unit != u'\\') {
      ++at;
      return Combined(unit, at, false);
    }
    if (at + 1 >= text_.size()) return std::nullopt;
    const char32_t escaped = text_[at + 1].unicode();
    // Steps over the backslash and the letter, so that Hex4 finds its four digits at the new
    // position.
    at += 2;
    switch (escaped) {
      case u'"':
      case u'\\':
      case u'/':
        return escaped;
      case u'b':
        return U'\b';
      case u'f':
        return U'\f';
      case u'n':
        return U'\n';
      case u'r':
        return U'\r';
      case u't':
        return U'\t';
      case u'u': {
        const std::optional<char32_t> first = Hex4(at);
        return first ? Combined(*first, at, true) : std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  // A surrogate pair made whole with its second half, raw or escaped as the first was.
  std::optional<char32_t> Combined(char32_t first, qsizetype& at, bool escaped) const {
    // A low half may only come second, so one in front is refused, as is a high half without its
    // partner.
    if (IsLowSurrogate(first)) return std::nullopt;
    if (!IsHighSurrogate(first)) return first;
    std::optional<char32_t> second;
    if (!escaped && at < text_.size()) {
      second = text_[at].unicode();
      ++at;
    } else if (escaped && at + 1 < text_.size() && text_[at] == u'\\' && text_[at + 1] == u'u') {
      at += 2;
      second = Hex4(at);
    }
    if (!second || !IsLowSurrogate(*second)) return std::nullopt;
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
    return 0x10000 + ((first - 0xD800) << 10) + (*second - 0xDC00);
  }

  std::optional<char32_t> Hex4(qsizetype& at) const {
    // The position moves only after four valid digits; on failure it stays where it was.
    if (at + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char32_t c = text_[at + i].unicode();
      const int digit = c >= u'0' && c <= u'9'   ? static_cast<int>(c - u'0')
                        : c >= u'a' && c <= u'f' ? static_cast<int>(c - u'a' + 10)
                        : c >= u'A' && c <= u'F' ? static_cast<int>(c - u'A' + 10)
                                                 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    at += 4;
    return value;
  }

  // Two passes over the string: its exact length first, so that the text is written once into a buffer
  // that never grows, and no partial copy is left behind in a freed one.
  bool String(std::string& out) {
    const qsizetype start = at_ + 1;
    qsizetype at = start;
    std::size_t length = 0;
    // An escaped quote does not end this loop, because NextCodePoint steps over the backslash and
    // the quote together.
    while (at < text_.size() && text_[at] != u'"') {
      const std::optional<char32_t> codePoint = NextCodePoint(at);
      if (!codePoint) return false;
      length += Utf8Length(*codePoint);
    }
    if (at >= text_.size()) return false;
    out.reserve(length);
    for (qsizetype next = start; next < at;) {
      // Used without a test, because the first pass has already accepted the same characters.
      Vorkel::Common::Extensions::StringExtensions::AppendUtf8(out, *NextCodePoint(next));
    }
    at_ = at + 1;
    return true;
  }

  bool Number(json& out) {
    const qsizetype start = at_;
    const auto digits = [this] {
      const qsizetype from = at_;
      while (Peek() >= u'0' && Peek() <= u'9') ++at_;
      return at_ - from;
    };
    if (Peek() == u'-') ++at_;
    const qsizetype integerStart = at_;
    const qsizetype integerDigits = digits();
    // Refuses a lone minus and leading zeros: "0" and "-0" pass, "01" does not.
    if (integerDigits == 0 || (integerDigits > 1 && text_[integerStart] == u'0')) return false;
    bool whole = true;
    if (Peek() == u'.') {
      ++at_;
      whole = false;
      if (digits() == 0) return false;
    }
    if (Peek() == u'e' || Peek() == u'E') {
      ++at_;
      whole = false;
      if (Peek() == u'+' || Peek() == u'-') ++at_;
      if (digits() == 0) return false;
    }
    // Only ASCII characters got this far, so Latin-1 loses nothing and from_chars gets the plain
    // bytes it needs.
    const std::string number = text_.mid(start, at_ - start).toLatin1().toStdString();
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // Whole numbers keep their exact value where they can: 18446744073709551615 overflows the
    // signed type and fits the unsigned one. Larger ones, and those below the signed range, become
    // a double.
    if (whole) {
      std::int64_t integer = 0;
      if (std::from_chars(first, last, integer).ec == std::errc()) {
        out = integer;
        return true;
      }
      std::uint64_t unsignedInteger = 0;
      if (std::from_chars(first, last, unsignedInteger).ec == std::errc()) {
        out = unsignedInteger;
        return true;
      }
    }
    double real = 0;
    // A number beyond the range of double, such as 1e999, is refused and not turned into infinity.
    if (std::from_chars(first, last, real).ec != std::errc()) return false;
    out = real;
    return true;
  }

  QStringView text_;
  int maxDepth_;
  qsizetype at_ = 0;
};

}  // namespace

std::optional<json> ReadPageJson(QStringView text, int maxDepth) {
  return Reader(text, maxDepth).ReadWhole();
}

namespace {

// The JSON library's output target, growing its text without leaving the old buffer unwiped.
class WipingOutput : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit WipingOutput(std::string& text) : text_(text) {}

  void write_character(char c) override {
    MakeRoom(1);
    text_.push_back(c);
  }

  void write_characters(const char* s, std::size_t length) override {
    MakeRoom(length);
    text_.append(s, length);
  }

 private:
  // A std::string that grows by itself frees its old buffer with the text still in it. Here the
  // text is copied to the bigger buffer, the old one is wiped, and only then are they swapped.
  // Doubling keeps the number of copies low: 4000 characters plus 200 in a buffer of 4096 move to
  // one of at least 8192.
  void MakeRoom(std::size_t more) {
    if (text_.size() + more <= text_.capacity()) {
      return;
    }
    std::string bigger;
    bigger.reserve(std::max(2 * text_.capacity(), text_.size() + more));
    bigger.append(text_);
    Vorkel::Common::Crypto::SecretMemory::Wipe(text_);
    text_.swap(bigger);
  }

  // A reference, so the text must outlive the output and everything that writes through it.
  std::string& text_;
};

}  // namespace

std::string WritePageJson(const json& value) {
  std::string text;
  text.reserve(4096);
  // Text that is not valid UTF-8 is written with replacement characters; the default handler would
  // throw in the middle of the output.
  nlohmann::detail::serializer<json> serializer(std::make_shared<WipingOutput>(text), ' ',
                                                json::error_handler_t::replace);
  // Neither indented nor escaped to ASCII: the result is one line, with characters beyond ASCII
  // left as UTF-8.
  serializer.dump(value, false, false, 0);
  return text;
}

}  // namespace Tavri::App::PasswordManager::Components
