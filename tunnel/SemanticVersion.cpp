/*
 * Reads a version text from its end towards its start: build metadata is cut off at the first '+',
 * the pre-release labels at the first '-' of what is left, and the remainder must be three
 * numbers. Build metadata is checked and then dropped, so it plays no part in comparing or
 * printing.
 */
#include "tunnel/SemanticVersion.h"

#include <algorithm>
#include <vector>

namespace Tavri::Tunnel::Shared {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifierCharacter(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Numbers in the version core and numeric pre-release labels may not have leading zeros.
bool IsNumberWithoutLeadingZero(std::string_view text) {
  return IsNumber(text) && (text.size() == 1 || text.front() != '0');
}

// A text with n separators gives n + 1 parts, empty ones included: "1..2" gives "1", "" and "2".
// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

bool AreIdentifiers(std::string_view labels, bool preRelease) {
  for (const std::string_view label : Split(labels, '.')) {
    if (label.empty() || !std::all_of(label.begin(), label.end(), IsIdentifierCharacter)) {
      return false;
    }
    // "0123" is refused as a pre-release label but accepted in build metadata; "0a" is no number
    // and passes in both.
    if (preRelease && IsNumber(label) && !IsNumberWithoutLeadingZero(label)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::Parse(std::string_view text) {
  std::string_view rest = text;
  // The '+' must be handled before the '-', because build metadata may hold hyphens: "1.0.0+a-b"
  // has no pre-release part.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    if (!AreIdentifiers(rest.substr(plus + 1), false)) {
      return std::nullopt;
    }
    rest = rest.substr(0, plus);
  }
  std::string_view preRelease;
  // Only the first hyphen divides, so "1.0.0-alpha-a" keeps the label "alpha-a".
  if (const std::size_t hyphen = rest.find('-'); hyphen != std::string_view::npos) {
    preRelease = rest.substr(hyphen + 1);
    if (!AreIdentifiers(preRelease, true)) {
      return std::nullopt;
    }
    rest = rest.substr(0, hyphen);
  }
  const std::vector<std::string_view> core = Split(rest, '.');
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), IsNumberWithoutLeadingZero)) {
    return std::nullopt;
  }
  SemanticVersion version;
  version.major_ = core[0];
  version.minor_ = core[1];
  version.patch_ = core[2];
  version.preRelease_ = preRelease;
  return version;
}

bool SemanticVersion::MajorAtMost(const SemanticVersion& other) const {
  // Without leading zeros the longer number is the larger one, so "9" is below "10" although it
  // sorts after it as text. At equal length text order is number order.
  if (major_.size() != other.major_.size()) {
    return major_.size() < other.major_.size();
  }
  return major_ <= other.major_;
}

std::string SemanticVersion::ToNormalizedString() const {
  std::string text = major_ + "." + minor_ + "." + patch_;
  if (!preRelease_.empty()) {
    text += "-" + preRelease_;
  }
  return text;
}

}  // namespace Tavri::Tunnel::Shared
