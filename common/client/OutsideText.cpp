#include "common/client/OutsideText.h"

namespace Vorkel::Common::Client {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string OutsideText::Prefix(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuationByte(text[i])) {
      continue;
    }
    if (characters == maxCharacters) {
      return std::string(text.substr(0, i)) + std::string(CutMark);
    }
    ++characters;
  }
  return std::string(text);
}

}  // namespace Vorkel::Common::Client
