/*
 * Turns the settings and the persisted UI state into JSON text and back; reading and writing the
 * files themselves is left to the caller. Writing fills an ordered JSON object, so the members
 * appear in the order of the assignments. Reading starts from a default object and overwrites just
 * the members it finds: a missing one keeps its default and an unknown one is ignored. Text that
 * does not parse, values of the wrong type and text that cannot be encoded all surface as
 * SettingsFileError.
 */
#include "app/settings/SettingsJson.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/settings/SettingsFileError.h"

namespace Tavri::App::PasswordManager::Components {
namespace {

using Json = nlohmann::ordered_json;

namespace Name {
// Writing and reading share these names, and they are matched exactly. Changing one makes existing
// files lose that member silently, since unknown names are skipped.
constexpr const char* TunnelServerDomain = "TunnelServerDomain";
constexpr const char* TunnelServerUri = "TunnelServerUri";
constexpr const char* ApiKey = "ApiKey";
constexpr const char* DataPath = "DataPath";
constexpr const char* BackupFolders = "BackupFolders";
constexpr const char* SelectedBackupFolders = "SelectedBackupFolders";
constexpr const char* IsConfirmed = "IsConfirmed";
constexpr const char* ListWidth = "ListWidth";
constexpr const char* SortOrder = "SortOrder";
constexpr const char* SearchKeywords = "SearchKeywords";
}  // namespace Name

// Keeps an absent text apart from an empty one, null against "". For the backup folders that is
// the difference between no row and one empty row.
Json TextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The library throws here when a string is not valid UTF-8, which a folder path may well be.
std::string Dump(const Json& json) {
  try {
    return json.dump();
  } catch (const Json::exception& failure) {
    throw SettingsFileError(std::string("The file's text could not be written: ") + failure.what());
  }
}

Json ParseObject(std::string_view text) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& failure) {
    throw SettingsFileError(std::string("The file is not valid JSON: ") + failure.what());
  }
  // Valid JSON such as [] would otherwise pass, match no member name and be read as a file full of
  // defaults.
  if (!json.is_object()) {
    throw SettingsFileError("The file does not hold a JSON object.");
  }
  return json;
}

// The message names the member but leaves out its value. Being noreturn, it lets ReadInt32 end
// with this call instead of a return.
[[noreturn]] void ThrowWrongType(const std::string& name, const char* expected) {
  throw SettingsFileError("The member \"" + name + "\" must be " + expected + ".");
}

std::optional<std::string> ReadText(const std::string& name, const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) ThrowWrongType(name, "a string or null");
  return value.get<std::string>();
}

// Unlike a text, a flag may not be null, and 0 or 1 is not converted.
bool ReadFlag(const std::string& name, const Json& value) {
  if (!value.is_boolean()) ThrowWrongType(name, "true or false");
  return value.get<bool>();
}

constexpr std::int32_t MinSortOrder = 0;
constexpr std::int32_t MaxSortOrder = 5;

// Narrows only after the range check: 3000000000 exceeds 2147483647 and is refused instead of
// wrapping to a negative number. A number with a fraction part, even 2.0, is stored as floating
// point, takes neither branch and is refused too.
std::int32_t ReadInt32(const std::string& name, const Json& value) {
  constexpr auto Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto Max = std::numeric_limits<std::int32_t>::max();
  // The parser stores non-negative whole numbers as unsigned, and the library's integer test is
  // true for those as well, so the unsigned test has to come first.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(Max)) return static_cast<std::int32_t>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number >= Min && number <= Max) return static_cast<std::int32_t>(number);
  }
  ThrowWrongType(name, "a whole number in the 32-bit range");
}

// Whole numbers are accepted too, so 50 reads as 50.0.
double ReadFiniteNumber(const std::string& name, const Json& value) {
  if (!value.is_number()) ThrowWrongType(name, "a number");
  const double number = value.get<double>();
  if (!std::isfinite(number)) ThrowWrongType(name, "a finite number");
  return number;
}

}  // namespace

// Absent texts are written as null, not left out, so the file shows the full set of members.
std::string SettingsJson::Write(const Settings& settings) {
  Json json = Json::object();
  json[Name::TunnelServerDomain] = TextOrNull(settings.TunnelServerDomain());
  json[Name::TunnelServerUri] = TextOrNull(settings.TunnelServerUri());
  json[Name::ApiKey] = TextOrNull(settings.ApiKey());
  json[Name::DataPath] = TextOrNull(settings.DataPath());
  json[Name::BackupFolders] = TextOrNull(settings.BackupFolders());
  json[Name::SelectedBackupFolders] = TextOrNull(settings.SelectedBackupFolders());
  json[Name::IsConfirmed] = settings.IsConfirmed();
  return Dump(json);
}

// The order of the members in the text does not matter. An empty object gives settings with no
// texts that are unconfirmed.
Settings SettingsJson::ReadSettings(std::string_view text) {
  const Json json = ParseObject(text);
  Settings settings;
  for (const auto& [name, value] : json.items()) {
    if (name == Name::TunnelServerDomain) {
      settings.SetTunnelServerDomain(ReadText(name, value));
    } else if (name == Name::TunnelServerUri) {
      settings.SetTunnelServerUri(ReadText(name, value));
    } else if (name == Name::ApiKey) {
      settings.SetApiKey(ReadText(name, value));
    } else if (name == Name::DataPath) {
      settings.SetDataPath(ReadText(name, value));
    } else if (name == Name::BackupFolders) {
      settings.SetBackupFolders(ReadText(name, value));
    } else if (name == Name::SelectedBackupFolders) {
      settings.SetSelectedBackupFolders(ReadText(name, value));
    } else if (name == Name::IsConfirmed) {
      settings.SetIsConfirmed(ReadFlag(name, value));
    }
  }
  return settings;
}

std::string SettingsJson::Write(const PersistentState& state) {
  // The library would write NaN or infinity as null, and ReadFiniteNumber would then refuse the
  // file at the next start; failing here keeps such a file from being produced.
  if (!std::isfinite(state.ListWidth())) {
    throw SettingsFileError("The list width is not a finite number and cannot be written.");
  }
  Json json = Json::object();
  json[Name::ListWidth] = state.ListWidth();
  json[Name::SortOrder] = state.SortOrder();
  json[Name::SearchKeywords] = TextOrNull(state.SearchKeywords());
  return Dump(json);
}

// An empty object gives a list width of 50, sort order 0 and no search keywords.
PersistentState SettingsJson::ReadPersistentState(std::string_view text) {
  const Json json = ParseObject(text);
  PersistentState state;
  for (const auto& [name, value] : json.items()) {
    if (name == Name::ListWidth) {
      state.SetListWidth(ReadFiniteNumber(name, value));
    } else if (name == Name::SortOrder) {
      // Only the six orders of the item list (SortBy 0..5): another number would fail every vault open, after
      // the phone's approval was spent on it.
      const std::int32_t order = ReadInt32(name, value);
      // A narrower check than the 32-bit one before it: 6 and -1 both pass ReadInt32 and are
      // stopped here.
      if (order < MinSortOrder || order > MaxSortOrder) ThrowWrongType(name, "a sort order from 0 to 5");
      state.SetSortOrder(order);
    } else if (name == Name::SearchKeywords) {
      state.SetSearchKeywords(ReadText(name, value));
    }
  }
  return state;
}

}  // namespace Tavri::App::PasswordManager::Components
