#pragma once

#include <string>
#include <string_view>

#include "app/settings/PersistentState.h"
#include "app/settings/Settings.h"

namespace Tavri::App::PasswordManager::Components {

// The text of the settings and persisted-state files: one compact JSON object with every member, named as the
// property and in declaration order, an absent text written as null.
//
// Reading is strict about what it understands and lenient about the rest: names match exactly, letter case
// included; members of other names are ignored; a missing member keeps the value of a new object. A member of
// the wrong JSON type (null counts as wrong for a number or a flag), a sort order that is not a 32-bit
// integer, a width that is not a finite number, and text that is not one JSON object fail the read with a
// SettingsFileError.
struct SettingsJson {
  static std::string Write(const Settings& settings);
  static Settings ReadSettings(std::string_view text);

  // A width that is not finite has no JSON form and fails the write with a SettingsFileError.
  static std::string Write(const PersistentState& state);
  static PersistentState ReadPersistentState(std::string_view text);
};

}  // namespace Tavri::App::PasswordManager::Components
