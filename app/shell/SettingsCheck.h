#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"

namespace Tavri::App::PasswordManager::Components {

// The rules that settings must meet before they are used, the same for settings the user confirms on the
// welcome page and for a settings file found at start: the data folder is a full path where a vault may live,
// and the relay address fits, with the rest of a pairing request, into the QR code that the phone scans.
class SettingsCheck {
 public:
  static constexpr std::string_view RelativeDataPathText =
      "The data folder must be a full path, such as /home/you/Documents/Vault.";
  static constexpr std::string_view DataPathNulText =
      "The data folder's path holds a NUL character, which no path may hold.";
  static constexpr std::string_view DataPathTooLongLead = "The data folder's path is ";
  static constexpr std::string_view DataPathTooLongEnd =
      " bytes long, longer than the system allows for a folder whose files the vault names inside it.";
  static constexpr std::string_view DataPathNameTooLongLead = "The data folder's path holds the name '";
  static constexpr std::string_view DataPathNameTooLongEnd = "', longer than the system allows for a name.";
  static constexpr std::string_view RelayTooLongLead = "The relay address '";
  static constexpr std::string_view RelayTooLongEnd =
      "' is too long to fit, with the rest of a request, into the QR code that the phone scans.";

  // None when the settings may be used, else the first rule they break. An absent data folder or relay
  // address breaks no rule here: an absent data folder means the default one, and the relay set-up reports
  // a missing address itself.
  static std::optional<std::string> Problem(const Settings& settings);

  // Whether a QR code can carry a request to the phone naming this relay address.
  static bool QrCodeCanCarry(const std::string& relayAddress);
};

}  // namespace Tavri::App::PasswordManager::Components
