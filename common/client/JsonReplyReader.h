#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Reads an answer body into a JSON document at little more than the body's own size. A relay answer carries
// one long base64 text; the JSON library would hold it three times over (the body, its token buffer grown by
// doubling, and the document). Long texts of plain printable characters are lifted out of the body before the
// parse, the longest by taking over the body's own buffer, and put into the document as they are; everything
// else, escapes and short texts included, goes through the library's reader as usual.
namespace Vorkel::Common::Client::Api {

// Called every JsonReplyCheckBytes of body walked; may throw to end the read, as a time-out does.
using JsonReplyCheck = std::function<void()>;
inline constexpr std::size_t JsonReplyCheckBytes = 1 << 20;
// Shorter texts are not worth lifting: the library's own copies of them are small.
inline constexpr std::size_t DefaultMinLiftedText = 64 * 1024;
// A genuine answer holds a few dozen values in a few levels. Each value of a document costs more than the
// characters that wrote it, so a body of many tiny values (`[0,0,0,...]`) would cost many times its size:
// such a body is refused once it passes these bounds.
inline constexpr std::size_t MaxReplyValues = 100'000;
inline constexpr std::size_t MaxReplyDepth = 64;

// Where one long plain text sits in a body, between (not including) its quotes.
struct PlainTextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;

  std::size_t Size() const { return end - begin; }
  friend bool operator==(const PlainTextSpan&, const PlainTextSpan&) = default;
};

// The texts of at least minSize characters, each printable ASCII without a quote or a backslash, in the order
// they come. A body that is not JSON may yield spans that mean nothing; the parse refuses it anyway.
std::vector<PlainTextSpan> FindPlainTexts(std::string_view body, std::size_t minSize,
                                          const JsonReplyCheck& check);

// Parses the body as nlohmann::json::parse does, with the same errors, and uses up the body.
nlohmann::json ParseJsonReply(std::string body, const JsonReplyCheck& check,
                              std::size_t minLiftedText = DefaultMinLiftedText);

// The typed value of a body. The document is read once and may be drained by readers that take it
// non-const, so that long texts move into the value rather than being copied.
template <typename T>
T ReadJsonReply(std::string body, const JsonReplyCheck& check,
                std::size_t minLiftedText = DefaultMinLiftedText) {
  nlohmann::json document = ParseJsonReply(std::move(body), check, minLiftedText);
  T value;
  from_json(document, value);
  return value;
}

}  // namespace Vorkel::Common::Client::Api
