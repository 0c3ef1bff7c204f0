#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/proto/Base64.h"

namespace Vorkel::Common::Proto {

// A text-to-text dictionary that keeps the order in which entries were added; a value may be absent (null).
using OrderedDictionary = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Utils {
  // Texts of the difference reports.
  static constexpr std::string_view kDifferenceSeparator = "; ";
  static constexpr std::string_view kNullMarker = "(none)";
  static constexpr std::string_view kMissingKeyMarker = "(missing)";

  // XOR of the little-endian 32-bit words of the bytes, zero-padded to a multiple of four.
  static int32_t GetHashCode(std::span<const uint8_t> bytes);
  static Bytes Combine(std::span<const uint8_t> first, std::span<const uint8_t> second);

  static bool IsValidUsername(std::string_view text);
  static bool IsValidDomain(std::string_view text);
  static bool IsValidEmail(std::string_view text);

  // Splits at the separator characters and keeps the trimmed, lower-cased parts that are valid user names.
  static std::vector<std::string> ParseRecipients(std::string_view text);

  // Appends one entry to the report when the two values differ (an absent value compares as the empty text).
  static void StringDifference(std::string& report, std::optional<std::string_view> label,
                               std::optional<std::string_view> own, std::optional<std::string_view> other);
  // The same, worded for a data-key record compared with a payload record.
  static void StringDifferenceDekPay(std::string& report, std::optional<std::string_view> label,
                                     std::optional<std::string_view> own,
                                     std::optional<std::string_view> other);
  // One StringDifference per key: the own keys in order, then the other's keys that the own lacks.
  static void DictionaryDifference(std::string& report, const OrderedDictionary& own,
                                   const OrderedDictionary& other);
};

}  // namespace Vorkel::Common::Proto
