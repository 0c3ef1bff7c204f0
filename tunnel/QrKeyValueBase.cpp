/*
 * Reads and writes a list of key/value pairs as one line of text with percent-encoded values.
 * Parse checks and decodes part by part into a local list and stores it only when the whole text
 * is good; otherwise it records an error that IsValid reports. ToQrString goes the other way, in
 * list order. Since values may be secret, stored ones are wiped before they are replaced or
 * destroyed.
 */
#include "tunnel/QrKeyValueBase.h"

#include <algorithm>

#include <QRegularExpression>
#include <QString>

#include "common/crypto/SecretMemory.h"

namespace Vorkel::Common::Data {
namespace {

constexpr std::string_view RejectedText = "The text holds control characters and is not a QR command text.";
constexpr std::string_view MissingSeparatorLead = "The part '";
constexpr std::string_view RefusedKeyLead = "The key '";
constexpr std::string_view MissingSeparatorMiddle = "' has no key before a '='";
constexpr std::string_view RefusedKeyMiddle = "' is not a valid key";
constexpr std::string_view DuplicateKeyMiddle = "' appears more than once";
constexpr std::string_view PartErrorEnd = " in the QR command text.";

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The -1 for a non-digit lets IsEscape test a character and PercentDecode use the same function
// for its value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Both digits must lie inside the text: for \"%4\" at 0, 0 + 2 < 2 fails and the percent sign
// stays an ordinary character.
bool IsEscape(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && text[at] == '%' && HexValue(text[at + 1]) >= 0 &&
         HexValue(text[at + 2]) >= 0;
}

// The length of the UTF-8 sequence at the start of the bytes, or 0 when they do not begin with a valid one.
std::size_t Utf8SequenceLength(const std::vector<unsigned char>& bytes, std::size_t at) {
  const unsigned char lead = bytes[at];
  std::size_t length = 0;
  unsigned int codePoint = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only code points past 10FFFF, so
  // none of them has a branch. Example: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9 with length 2.
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop, which would otherwise read past the end of a sequence cut short.
  if (at + length > bytes.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[at + i] & 0xC0) != 0x80) {
      return 0;
    }
    codePoint = (codePoint << 6) | (bytes[at + i] & 0x3F);
  }
  // Two-byte forms need no test, since a lead from C2 up already gives at least 0x80. E0 80 80
  // gives 0 and is overlong; ED A0 80 gives 0xD800 and is a surrogate.
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

std::string PartError(std::string_view lead, std::string_view hole, std::string_view middle) {
  return std::string(lead) + std::string(hole) + std::string(middle) + std::string(PartErrorEnd);
}

}  // namespace

// The key is compared exactly. Parse stores keys in lower case, so a lookup with capitals finds no
// parsed pair.
std::string QrKeyValueBase::GetParam(std::string_view key) const {
  const auto found =
      std::find_if(params_.begin(), params_.end(), [&](const auto& pair) { return pair.first == key; });
  return found == params_.end() ? std::string() : found->second;
}

// The loop binds by reference; with copies, the stored values would stay in memory unwiped.
QrKeyValueBase::~QrKeyValueBase() {
  for (auto& [key, value] : params_) {
    Vorkel::Common::Crypto::SecretMemory::Wipe(value);
  }
}

// A new key goes to the end and a known one keeps its place, which fixes the order in ToQrString.
// The key is not checked against the pattern here.
void QrKeyValueBase::SetParam(std::string_view key, std::string value) {
  const auto found =
      std::find_if(params_.begin(), params_.end(), [&](const auto& pair) { return pair.first == key; });
  if (found == params_.end()) {
    params_.emplace_back(std::string(key), std::move(value));
  } else {
    // Wiped before the assignment, which may release the old buffer with its content still in it.
    Vorkel::Common::Crypto::SecretMemory::Wipe(found->second);
    found->second = std::move(value);
  }
}

// The match may lie anywhere in the key unless the pattern itself anchors it.
bool QrKeyValueBase::IsValidKey(std::string_view key) {
  const QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (text.trimmed().isEmpty()) {
    return false;
  }
  static const QRegularExpression pattern(QString::fromUtf8(KeyPattern.data(), KeyPattern.size()));
  return pattern.match(text).hasMatch();
}

// An error text of blanks only counts as no error.
bool QrKeyValueBase::IsValid() const {
  return !parseError_ || QString::fromStdString(*parseError_).trimmed().isEmpty();
}

// On failure the earlier pairs stay in place, so the caller must ask IsValid before using them. An
// empty text fails, because its single part has no separator, and so does a text that ends with a
// pair separator.
void QrKeyValueBase::Parse(std::string_view text) {
  parseError_.reset();
  static const QRegularExpression reject(QString::fromUtf8(RejectPattern.data(), RejectPattern.size()));
  if (reject.match(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).hasMatch()) {
    parseError_ = std::string(RejectedText);
    return;
  }
  Parameters parsed;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(PairSeparator, start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Only the first separator splits the part, so a value may contain further ones. Position 0
    // would mean an empty key.
    const std::size_t separator = part.find(KeyValueSeparator);
    if (separator == std::string_view::npos || separator == 0) {
      parseError_ = PartError(MissingSeparatorLead, part, MissingSeparatorMiddle);
      return;
    }
    const std::string_view rawKey = part.substr(0, separator);
    // Lower-cased and trimmed before the checks, so two spellings that differ only in case or
    // outer blanks count as duplicates.
    const std::string key = QString::fromUtf8(rawKey.data(), static_cast<qsizetype>(rawKey.size()))
                                .toLower()
                                .trimmed()
                                .toStdString();
    if (!IsValidKey(key)) {
      parseError_ = PartError(RefusedKeyLead, key, RefusedKeyMiddle);
      return;
    }
    // A key given twice would leave it open which value the text means.
    if (std::any_of(parsed.begin(), parsed.end(), [&](const auto& pair) { return pair.first == key; })) {
      parseError_ = PartError(RefusedKeyLead, key, DuplicateKeyMiddle);
      return;
    }
    parsed.emplace_back(key, PercentDecode(part.substr(separator + 1)));
    // The last part has no pair separator after it; it is stored before the loop ends.
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  params_ = std::move(parsed);
}

// A value may be the session key: the text grows in place, never leaving a partial copy in freed memory.
std::string QrKeyValueBase::ToQrString() const {
  std::size_t longest = 0;
  for (const auto& [key, value] : params_) {
    // Upper bound for one pair: two separators, the key as it is and three characters per value
    // byte. A 3-byte key with a 4-byte value gives 2 + 3 + 12 = 17.
    longest += 2 + key.size() + 3 * value.size();
  }
  std::string text;
  text.reserve(longest);
  for (const auto& [key, value] : params_) {
    if (!text.empty()) {
      text += PairSeparator;
    }
    text += key;
    text += KeyValueSeparator;
    std::string encoded = PercentEncode(value);
    text += encoded;
    // The encoded copy is wiped too, since it reveals the value as much as the original does.
    Vorkel::Common::Crypto::SecretMemory::Wipe(encoded);
  }
  return text;
}

// Works on bytes, so a character of several bytes becomes several escapes. The base64 sign '+' is
// 0x2B and becomes %2B, while '-' stays. The reserve covers the worst case, so the buffer does not
// move while it fills.
std::string QrKeyValueBase::PercentEncode(std::string_view value) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(3 * value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += Hex[byte >> 4];
      encoded += Hex[byte & 0x0F];
    }
  }
  return encoded;
}

// Never fails: whatever is not a complete escape is copied as it stands, and a '+' stays a plus
// sign.
std::string QrKeyValueBase::PercentDecode(std::string_view value) {
  std::string decoded;
  decoded.reserve(value.size());
  std::size_t at = 0;
  while (at < value.size()) {
    if (!IsEscape(value, at)) {
      decoded += value[at++];
      continue;
    }
    // A run of escapes is decoded as a whole, since one character may take several of them.
    const std::size_t runStart = at;
    std::vector<unsigned char> bytes;
    while (IsEscape(value, at)) {
      bytes.push_back(static_cast<unsigned char>(HexValue(value[at + 1]) * 16 + HexValue(value[at + 2])));
      at += 3;
    }
    std::size_t index = 0;
    while (index < bytes.size()) {
      const std::size_t length = Utf8SequenceLength(bytes, index);
      if (length == 0) {
        // An escape whose byte starts no valid sequence is kept as written. In \"%41%C3\" the
        // bytes are 41 and C3: the first gives 'A', the second is cut short, and the three
        // characters at runStart + 3 are copied back as \"%C3\".
        decoded.append(value.substr(runStart + index * 3, 3));
        ++index;
      } else {
        decoded.append(reinterpret_cast<const char*>(bytes.data() + index), length);
        index += length;
      }
    }
  }
  return decoded;
}

}  // namespace Vorkel::Common::Data
