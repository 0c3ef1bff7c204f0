/*
 * Text and byte helpers: a cheap hash, joining, name checks, splitting of recipient lists and
 * reports of what differs between two records. The validity checks run against regular expressions
 * that are built on first use and kept. The report functions append to a string the caller owns,
 * so several calls build one text, and a dictionary comparison is a series of such single entries.
 */
#include "common/proto/Utils.h"

#include <algorithm>
#include <regex>
#include <unordered_map>
#include <unordered_set>

namespace Vorkel::Common::Proto {
namespace {

constexpr std::string_view kRecipientSeparators = ",;\r\n";

const std::regex& UsernamePattern() {
  // One to 64 characters, the first a lower-case letter or a digit. Capitals fail, so a caller
  // that accepts them must lower the text first.
  static const std::regex pattern("^[a-z0-9][a-z0-9._-]{0,63}$");
  return pattern;
}

const std::regex& DomainPattern() {
  // A label has at most 63 characters, 1 + 61 + 1, and cannot begin or end with a hyphen. At least
  // one label and a dot must come before the last part, so "example" fails and "example.org"
  // passes.
  static const std::regex pattern("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z]{2,63}$");
  return pattern;
}

const std::regex& EmailPattern() {
  static const std::regex pattern(
      "^[A-Za-z0-9._%+-]+@(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z]{2,63}$");
  return pattern;
}

bool Matches(std::string_view text, const std::regex& pattern) {
  // A search accepts a match anywhere, so the checks rely on the ^ and $ in each pattern.
  return std::regex_search(text.begin(), text.end(), pattern);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

void AppendDifference(std::string& report, std::optional<std::string_view> label,
                      std::optional<std::string_view> own, std::optional<std::string_view> other,
                      std::string_view firstText, std::string_view secondText) {
  // An absent value and an empty one count as equal and add nothing. With the texts of
  // StringDifference, label "Name", own "a" and an absent other give: Name is 'a', not '(none)'.
  if (own.value_or("") == other.value_or("")) return;
  if (!report.empty()) report += Utils::kDifferenceSeparator;
  if (label) report += *label;
  report += firstText;
  report += own ? *own : Utils::kNullMarker;
  report += secondText;
  report += other ? *other : Utils::kNullMarker;
  report += "'.";
}

// Entries by key; the first entry wins if a key repeats.
std::unordered_map<std::string_view, const std::optional<std::string>*> Index(
    const OrderedDictionary& dictionary) {
  // Keys and values are borrowed from the dictionary, which must outlive the index and stay
  // unchanged.
  std::unordered_map<std::string_view, const std::optional<std::string>*> index;
  index.reserve(dictionary.size());
  for (const auto& [key, value] : dictionary) index.emplace(key, &value);
  return index;
}

const std::optional<std::string>* Find(
    const std::unordered_map<std::string_view, const std::optional<std::string>*>& index,
    std::string_view key) {
  const auto found = index.find(key);
  // A null pointer means the key is missing; a pointer to an empty optional means the key is there
  // with a null value.
  return found == index.end() ? nullptr : found->second;
}

std::optional<std::string_view> View(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return std::string_view(*value);
}

}  // namespace

int32_t Utils::GetHashCode(std::span<const uint8_t> bytes) {
  uint32_t hash = 0;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    // The last word may have fewer than four bytes; its upper bytes then stay zero. 01 02 03 04 05
    // gives 0x04030201 ^ 0x00000005 = 0x04030204.
    uint32_t word = 0;
    for (size_t j = 0; j < 4 && i + j < bytes.size(); ++j) word |= uint32_t{bytes[i + j]} << (8 * j);
    hash ^= word;
  }
  return static_cast<int32_t>(hash);
}

Bytes Utils::Combine(std::span<const uint8_t> first, std::span<const uint8_t> second) {
  Bytes combined;
  combined.reserve(first.size() + second.size());
  combined.insert(combined.end(), first.begin(), first.end());
  combined.insert(combined.end(), second.begin(), second.end());
  return combined;
}

bool Utils::IsValidUsername(std::string_view text) { return Matches(text, UsernamePattern()); }
bool Utils::IsValidDomain(std::string_view text) { return Matches(text, DomainPattern()); }
bool Utils::IsValidEmail(std::string_view text) { return Matches(text, EmailPattern()); }

std::vector<std::string> Utils::ParseRecipients(std::string_view text) {
  std::vector<std::string> recipients;
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further separator the search returns npos, which min turns into the end of the
    // text. For "a,b" the parts end at 1 and 3; start then becomes 4, past the size, and the loop
    // stops.
    const size_t end = std::min(text.find_first_of(kRecipientSeparators, start), text.size());
    const std::string candidate = ToLower(Trim(text.substr(start, end - start)));
    // The pattern rejects capitals, so the lowering above is what lets "BOB" through as "bob".
    // Repeated names are kept.
    if (!candidate.empty() && IsValidUsername(candidate)) recipients.push_back(candidate);
    start = end + 1;
  }
  return recipients;
}

void Utils::StringDifference(std::string& report, std::optional<std::string_view> label,
                             std::optional<std::string_view> own, std::optional<std::string_view> other) {
  AppendDifference(report, label, own, other, " is '", "', not '");
}

void Utils::StringDifferenceDekPay(std::string& report, std::optional<std::string_view> label,
                                   std::optional<std::string_view> own,
                                   std::optional<std::string_view> other) {
  AppendDifference(report, label, own, other, ": key '", "', data '");
}

void Utils::DictionaryDifference(std::string& report, const OrderedDictionary& own,
                                 const OrderedDictionary& other) {
  const auto ownIndex = Index(own);
  const auto otherIndex = Index(other);
  std::vector<std::string_view> keys;
  std::unordered_set<std::string_view> seen;
  for (const auto* dictionary : {&own, &other}) {
    for (const auto& entry : *dictionary) {
      // The insertion succeeds just once for a key, so a shared or repeated key is listed at its
      // first place and reported once.
      if (seen.insert(entry.first).second) keys.push_back(entry.first);
    }
  }

  for (const auto key : keys) {
    const auto* ownValue = Find(ownIndex, key);
    const auto* otherValue = Find(otherIndex, key);
    // A missing key is passed as marker text, so it differs from a null value, which compares as
    // empty.
    StringDifference(report, key,
                     ownValue ? View(*ownValue) : std::optional<std::string_view>(kMissingKeyMarker),
                     otherValue ? View(*otherValue) : std::optional<std::string_view>(kMissingKeyMarker));
  }
}

}  // namespace Vorkel::Common::Proto
