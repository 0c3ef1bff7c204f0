#include "common/client/JsonReplyReader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vorkel::Common::Client::Api {
namespace {

using Json = nlohmann::json;

bool IsPlainTextCharacter(char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; }

// A walk over a body that calls the check each time it passes another JsonReplyCheckBytes, however it moves.
class CheckedScan {
 public:
  CheckedScan(std::string_view body, const JsonReplyCheck& check) : body_(body), check_(check) {}

  std::size_t Size() const { return body_.size(); }
  char At(std::size_t at) const { return body_[at]; }

  // The first of the characters at or after from; Size() when there is none.
  std::size_t Find(std::size_t from, std::string_view characters) {
    while (from < body_.size()) {
      const std::size_t windowEnd = std::min(body_.size(), from + JsonReplyCheckBytes);
      const std::string_view window = body_.substr(0, windowEnd);
      const std::size_t found = characters.size() == 1 ? window.find(characters.front(), from)
                                                       : window.find_first_of(characters, from);
      if (found != std::string_view::npos) {
        Passed(found);
        return found;
      }
      Passed(windowEnd);
      from = windowEnd;
    }
    return body_.size();
  }

  // The first character at or after from that may not stand in a plain text; Size() when there is none.
  std::size_t SkipPlainText(std::size_t from) {
    while (from < body_.size()) {
      const std::size_t windowEnd = std::min(body_.size(), from + JsonReplyCheckBytes);
      while (from < windowEnd && IsPlainTextCharacter(body_[from])) {
        ++from;
      }
      Passed(from);
      if (from < windowEnd) {
        return from;
      }
    }
    return body_.size();
  }

  // Just past the quote that ends the text whose characters go on at from; Size() when it never ends.
  std::size_t EndOfText(std::size_t from) {
    for (std::size_t at = Find(from, "\"\\"); at < body_.size(); at = Find(at + 2, "\"\\")) {
      if (body_[at] == '"') {
        return at + 1;
      }
    }
    return body_.size();
  }

 private:
  void Passed(std::size_t at) {
    while (at >= nextCheck_) {
      check_();
      nextCheck_ += JsonReplyCheckBytes;
    }
  }

  std::string_view body_;
  const JsonReplyCheck& check_;
  std::size_t nextCheck_ = JsonReplyCheckBytes;
};

// The body with the lifted texts' characters taken out and their quotes left, so that the JSON reader meets
// an empty text in each place; the texts themselves in the same order.
struct LiftedBody {
  std::string skeleton;
  // Where in the skeleton each lifted text's closing quote stands.
  std::vector<std::size_t> closingQuotes;
  std::vector<std::string> texts;
};

LiftedBody Lift(std::string body, const std::vector<PlainTextSpan>& spans) {
  LiftedBody lifted;
  std::size_t liftedSize = 0;
  for (const PlainTextSpan& span : spans) {
    liftedSize += span.Size();
  }
  lifted.skeleton.reserve(body.size() - liftedSize);
  std::size_t from = 0;
  for (const PlainTextSpan& span : spans) {
    lifted.skeleton.append(body, from, span.begin - from);
    lifted.closingQuotes.push_back(lifted.skeleton.size());
    from = span.end;
  }
  lifted.skeleton.append(body, from);

  const auto longest = std::max_element(spans.begin(), spans.end(),
                                        [](const auto& a, const auto& b) { return a.Size() < b.Size(); });
  for (auto span = spans.begin(); span != spans.end(); ++span) {
    lifted.texts.push_back(span == longest ? std::string() : body.substr(span->begin, span->Size()));
  }
  // The longest text takes over the body's buffer, so that its characters are never copied.
  body.erase(0, longest->begin);
  body.resize(longest->Size());
  lifted.texts[std::distance(spans.begin(), longest)] = std::move(body);
  return lifted;
}

// What the reader of one body shares with its walk: which lifted text the walk has just closed.
struct SkeletonState {
  const char* start = nullptr;
  const std::vector<std::size_t>* closingQuotes = nullptr;
  std::size_t nextLifted = 0;
  std::optional<std::size_t> justClosed;
  const JsonReplyCheck* check = nullptr;
  std::size_t sinceCheck = 0;
};

// Feeds the JSON reader the skeleton one character at a time, noting each lifted text's closing quote as it
// passes. The reader asks for no character past a text's closing quote before it reports the text, so the
// mark always belongs to the next text reported.
class SkeletonReader {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  SkeletonReader() = default;
  SkeletonReader(const char* at, SkeletonState* state) : at_(at), state_(state) {}

  reference operator*() const { return *at_; }
  SkeletonReader& operator++() {
    const std::vector<std::size_t>& quotes = *state_->closingQuotes;
    if (state_->nextLifted < quotes.size() &&
        static_cast<std::size_t>(at_ - state_->start) == quotes[state_->nextLifted]) {
      state_->justClosed = state_->nextLifted++;
    }
    ++at_;
    if (++state_->sinceCheck == JsonReplyCheckBytes) {
      state_->sinceCheck = 0;
      (*state_->check)();
    }
    return *this;
  }
  SkeletonReader operator++(int) {
    SkeletonReader before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const SkeletonReader& a, const SkeletonReader& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  SkeletonState* state_ = nullptr;
};

// Builds the document as the JSON library's own builder does, putting each lifted text in its place.
class DocumentBuilder {
 public:
  DocumentBuilder(Json& root, SkeletonState& state, std::vector<std::string>& texts)
      : root_(root), state_(state), texts_(texts) {}

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(Json::number_integer_t value) { return Add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Add(value); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return Add(value); }
  bool string(Json::string_t& text) { return Add(Take(text)); }
  bool binary(Json::binary_t& value) { return Add(std::move(value)); }
  bool key(Json::string_t& text) {
    member_ = &(*open_.back())[Take(text)];
    return true;
  }
  bool start_object(std::size_t) {
    Open(Place(Json::value_t::object));
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Open(Place(Json::value_t::array));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& failure) {
    throw failure;
  }

 private:
  std::string Take(Json::string_t& text) {
    if (!state_.justClosed) {
      return std::move(text);
    }
    if (!text.empty()) {
      throw std::logic_error("A lifted text was read as a text that is not empty.");
    }
    return std::move(texts_[*std::exchange(state_.justClosed, std::nullopt)]);
  }

  template <class Value>
  bool Add(Value&& value) {
    Place(std::forward<Value>(value));
    return true;
  }

  void Open(Json* container) {
    if (open_.size() >= MaxReplyDepth) {
      throw std::runtime_error("The answer is nested deeper than " + std::to_string(MaxReplyDepth) +
                               " levels.");
    }
    open_.push_back(container);
  }

  template <class Value>
  Json* Place(Value&& value) {
    if (++placed_ > MaxReplyValues) {
      throw std::runtime_error("The answer holds more than " + std::to_string(MaxReplyValues) + " values.");
    }
    if (open_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    if (open_.back()->is_array()) {
      open_.back()->emplace_back(std::forward<Value>(value));
      return &open_.back()->back();
    }
    *member_ = Json(std::forward<Value>(value));
    return member_;
  }

  Json& root_;
  SkeletonState& state_;
  std::vector<std::string>& texts_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  std::size_t placed_ = 0;
};

Json Parse(const std::string& text, const std::vector<std::size_t>& closingQuotes,
           std::vector<std::string>& liftedTexts, const JsonReplyCheck& check) {
  SkeletonState state;
  state.start = text.data();
  state.closingQuotes = &closingQuotes;
  state.check = &check;
  Json document;
  DocumentBuilder builder(document, state, liftedTexts);
  Json::sax_parse(SkeletonReader(text.data(), &state), SkeletonReader(text.data() + text.size(), &state),
                  &builder);
  return document;
}

}  // namespace

std::vector<PlainTextSpan> FindPlainTexts(std::string_view body, std::size_t minSize,
                                          const JsonReplyCheck& check) {
  std::vector<PlainTextSpan> spans;
  CheckedScan scan(body, check);
  for (std::size_t quote = scan.Find(0, "\""); quote < scan.Size(); quote = scan.Find(quote, "\"")) {
    const std::size_t begin = quote + 1;
    const std::size_t plainEnd = scan.SkipPlainText(begin);
    if (plainEnd < scan.Size() && scan.At(plainEnd) == '"') {
      if (plainEnd - begin >= minSize) {
        spans.push_back({begin, plainEnd});
      }
      quote = plainEnd + 1;
    } else {
      quote = scan.EndOfText(plainEnd);
    }
  }
  return spans;
}

Json ParseJsonReply(std::string body, const JsonReplyCheck& check, std::size_t minLiftedText) {
  const std::vector<PlainTextSpan> spans =
      FindPlainTexts(body, std::max<std::size_t>(minLiftedText, 1), check);
  if (spans.empty()) {
    std::vector<std::string> none;
    return Parse(body, {}, none, check);
  }
  LiftedBody lifted = Lift(std::move(body), spans);
  return Parse(lifted.skeleton, lifted.closingQuotes, lifted.texts, check);
}

}  // namespace Vorkel::Common::Client::Api
