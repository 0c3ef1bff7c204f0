#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/proto/Base64.h"

// Random values from the operating system's secure generator (through OpenSSL), the password generator and
// the UTF-8 conversions that every password passes through before key derivation.
namespace Vorkel::Common::Crypto::CryptoUtils {

// A negative count is an ArgumentError in all of the byte forms.
Bytes GetRandomBytes(int count);
// Standard base64 with '=' padding: 4 * ceil(count / 3) characters.
std::string GetRandomBytesToString(int count);
// The random bytes as a protobuf byte string.
std::string GetRandomBytesToByteString(int count);
// count characters of the base64 alphabet, never '='.
std::string GetRandomBytesToStringLength(int count);

// Uniform over min <= value < max without modulo bias; max == min gives min, max < min is an ArgumentError.
int GetRandomInteger(int min, int max);
// Uniform over the byte positions of the text; an empty or one-character text gives 0.
int GetSecureRandomIndex(std::string_view text);
// Lower-case hex text in 8-4-4-4-12 groups; all 128 bits are random (no version or variant bits).
std::string GetRandomGuid();
std::string GetRandomLowercaseLetters(int count);

// At least four characters: one upper-case letter, one lower-case letter, one digit and one symbol, the rest
// from all four sets, in shuffled order.
std::string GetRandomPassword(int length);
// The same characters (UTF-8 code points) in a shuffled order. The shuffle uses a general-purpose generator:
// it only hides where the password's guaranteed characters stand, while every character itself is drawn
// securely.
std::string RandomizeString(std::string_view text);

Bytes GetBytesFromUtfString(std::string_view text);
// Each invalid UTF-8 sequence becomes U+FFFD instead of failing.
std::string GetUtfStringFromBytes(std::span<const uint8_t> bytes);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
