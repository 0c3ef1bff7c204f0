/*
 * Draws random bytes, numbers, text and passwords, and converts between strings and UTF-8 bytes.
 * Byte output, bounded integers and alphabet picks rest on FillRandom, which takes its bytes from
 * OpenSSL; bounded picks also pass through UniformBelow, so that each value is equally likely.
 * RandomizeString instead permutes code points with a standard-library generator, and password
 * generation uses it as its last step.
 */
#include "common/crypto/RandomValues.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "common/crypto/OpenSslHelpers.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

constexpr std::string_view kUppercase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLowercase = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!#$%&*+-=?@^_~";
// One character from each of the four classes, which makes this the shortest password possible.
constexpr size_t kPasswordMinimum = 4;

std::string AllPasswordCharacters() {
  return std::string(kUppercase) + std::string(kLowercase) + std::string(kDigits) + std::string(kSymbols);
}

void FillRandom(std::span<uint8_t> out) {
  if (out.empty()) return;
  OpenSsl::Check(RAND_bytes(out.data(), static_cast<int>(out.size())), "drawing random bytes");
}

void RequireCount(int count) {
  if (count < 0)
    throw ArgumentError("A count of random values cannot be negative: " + std::to_string(count) + ".");
}

uint32_t RandomUint32() {
  std::array<uint8_t, 4> bytes;
  FillRandom(bytes);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Uniform in [0, range) for 1 <= range <= 2^32: values from the incomplete last run below 2^32 are drawn
// again.
uint64_t UniformBelow(uint64_t range) {
  constexpr uint64_t kSpan = uint64_t{1} << 32;
  // For a range of 10, 2^32 % 10 is 6, so the six values from 4294967290 up are drawn again.
  // Keeping them would make the results 0 to 5 slightly more likely. A power of two divides 2^32
  // exactly and never needs a redraw.
  const uint64_t accepted = kSpan - kSpan % range;
  for (;;) {
    const uint64_t value = RandomUint32();
    if (value < accepted) return value % range;
  }
}

char RandomCharacterOf(std::string_view alphabet) { return alphabet[GetSecureRandomIndex(alphabet)]; }

// The byte length of the UTF-8 sequence that starts with this byte; stray continuation bytes stand alone.
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The parts are views into `text`, which must outlive them. Joined in order they give back every
// byte, even for malformed input.
std::vector<std::string_view> SplitCodePoints(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < text.size();) {
    size_t length = SequenceLength(static_cast<uint8_t>(text[i]));
    // The lead byte is always taken, so the loop advances. A sequence cut short ends at the first
    // byte that isn't a continuation: C3 41 splits into C3 and 41.
    size_t end = i + 1;
    while (end < text.size() && end < i + length && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
    parts.push_back(text.substr(i, end - i));
    i = end;
  }
  return parts;
}

}  // namespace

Bytes GetRandomBytes(int count) {
  RequireCount(count);
  Bytes bytes(static_cast<size_t>(count));
  FillRandom(bytes);
  return bytes;
}

std::string GetRandomBytesToString(int count) { return Base64::Encode(GetRandomBytes(count)); }

std::string GetRandomBytesToByteString(int count) {
  Bytes bytes = GetRandomBytes(count);
  return std::string(AsStringView(bytes));
}

std::string GetRandomBytesToStringLength(int count) {
  // Base64 turns every 3 bytes into 4 characters, so there are always enough to cut from: 10 bytes
  // give 16 characters, of which 10 are kept. The cut also falls before any padding.
  return GetRandomBytesToString(count).substr(0, static_cast<size_t>(count));
}

int GetRandomInteger(int min, int max) {
  // The upper bound is exclusive, so 5 and 8 give 5, 6 or 7. Equal bounds would make an empty
  // range and are answered with the bound itself.
  if (max == min) return min;
  if (max < min) {
    throw ArgumentError("The upper bound " + std::to_string(max) +
                        " of a random integer is below its lower bound " + std::to_string(min) + ".");
  }
  // The difference is taken in 64 bits: INT_MIN to INT_MAX spans 2^32 - 1, which overflows an int
  // but is within what UniformBelow accepts.
  const auto range = static_cast<uint64_t>(int64_t{max} - int64_t{min});
  return static_cast<int>(int64_t{min} + static_cast<int64_t>(UniformBelow(range)));
}

int GetSecureRandomIndex(std::string_view text) {
  // Empty text also gives 0, so a caller must check for it before using the result as an index.
  if (text.size() <= 1) return 0;
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    throw ArgumentError("The text is too long to pick a random position in.");
  }
  return static_cast<int>(UniformBelow(text.size()));
}

std::string GetRandomGuid() {
  std::array<uint8_t, 16> bytes;
  FillRandom(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits, 36
    // characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string GetRandomLowercaseLetters(int count) {
  RequireCount(count);
  std::string text;
  text.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) text += RandomCharacterOf(kLowercase);
  return text;
}

std::string GetRandomPassword(int length) {
  // Zero and negative lengths count as 0, and any length below 4 still gives four characters, one
  // of each class.
  const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
  std::string password;
  // Reserving the full size up front keeps the string from growing, which could leave partial
  // copies in freed memory that the wipe below wouldn't reach.
  password.reserve(std::max(wanted, kPasswordMinimum));
  password += RandomCharacterOf(kUppercase);
  password += RandomCharacterOf(kLowercase);
  password += RandomCharacterOf(kDigits);
  password += RandomCharacterOf(kSymbols);
  const std::string all = AllPasswordCharacters();
  while (password.size() < wanted) password += RandomCharacterOf(all);
  // Without the shuffle, the first four positions would always hold an uppercase letter, a
  // lowercase letter, a digit and a symbol in that order.
  std::string shuffled = RandomizeString(password);
  OpenSsl::Wipe(password);
  return shuffled;
}

std::string RandomizeString(std::string_view text) {
  std::vector<std::string_view> characters = SplitCodePoints(text);
  if (characters.size() > 1) {
    std::mt19937 generator{std::random_device{}()};
    // A Fisher-Yates shuffle: each position from the end swaps with one at or before it, including
    // itself. Moving whole parts keeps multi-byte characters intact.
    for (size_t i = characters.size() - 1; i > 0; --i) {
      std::uniform_int_distribution<size_t> pick(0, i);
      std::swap(characters[i], characters[pick(generator)]);
    }
  }
  std::string shuffled;
  shuffled.reserve(text.size());
  for (std::string_view character : characters) shuffled += character;
  return shuffled;
}

Bytes GetBytesFromUtfString(std::string_view text) {
  auto bytes = AsBytes(text);
  return Bytes(bytes.begin(), bytes.end());
}

std::string GetUtfStringFromBytes(std::span<const uint8_t> bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The allowed range of the first continuation byte excludes overlong forms, surrogates and values above
    // U+10FFFF.
    size_t continuations = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    size_t end = i + 1;
    size_t read = 0;
    while (read < continuations && end < bytes.size() && bytes[end] >= low && bytes[end] <= high) {
      ++end;
      ++read;
      // Only the first continuation byte has a narrowed range; later ones may be anything from 80
      // to BF.
      low = 0x80;
      high = 0xBF;
    }
    if (continuations > 0 && read == continuations) {
      text.append(AsStringView(bytes.subspan(i, end - i)));
    } else {
      // One replacement per maximal invalid subsequence, as the Unicode standard recommends.
      text += kReplacement;
    }
    // The byte that broke a sequence isn't consumed but is read again as a possible lead. E2 82 41
    // becomes one replacement followed by "A".
    i = end;
  }
  return text;
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
