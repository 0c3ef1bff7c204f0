#pragma once

#include <string_view>

namespace Tavri::App::PasswordManager::Client {

// Fixed texts that bind every stored envelope and every vault folder: changing one makes existing vaults
// unreadable.
struct VaultNames {
  // The application name that the identity data of every envelope of the vault carries.
  static constexpr std::string_view kAppName = "Tavri Password Manager";

  static constexpr std::string_view kFolderKeyFileName = "folder.tavrikey";
  // An item file is named by its id, a GUID, followed by this extension.
  static constexpr std::string_view kItemFileExtension = ".tavr";

  static constexpr std::string_view kFolderKeyPayloadType = "PasswordManager.FolderKey";
  static constexpr std::string_view kSecretPayloadType = "PasswordManager.Secret";

  static constexpr std::string_view kFolderPathKey = "FolderPath";
  static constexpr std::string_view kResourceNameKey = "ResourceName";
  static constexpr std::string_view kUsernameKey = "Username";
  static constexpr std::string_view kFilePathKey = "FilePath";

  // The path text of the folder that a vault context holds before its first folder is opened.
  static constexpr std::string_view kPlaceholderFolderPath = "(no folder open)";
};

}  // namespace Tavri::App::PasswordManager::Client
