#include "common/client/OutsideText.h"

namespace Vorkel::Common::Client {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many continuation bytes the character that starts with this byte may take.
std::size_t ContinuationBytesAfter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
}

}  // namespace

std::string OutsideText::Prefix(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  // Continuation bytes belong to the character before them only up to what its first byte announced; any
  // others (the text need not be UTF-8) count as characters of their own, so that the prefix stays short.
  std::size_t expectedContinuations = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i]) && expectedContinuations > 0) {
      --expectedContinuations;
      continue;
    }
    if (characters == maxCharacters) {
      return std::string(text.substr(0, i)) + std::string(CutMark);
    }
    ++characters;
    expectedContinuations = ContinuationBytesAfter(text[i]);
  }
  return std::string(text);
}

}  // namespace Vorkel::Common::Client
