#pragma once

#include <string>
#include <string_view>

namespace Tavri::App::PasswordManager::Client {

// Item ids become file names in the vault folder. Only a GUID in its 36-character form is ever used as one,
// so that an id read from outside (a file name, an import) can never name a path outside the folder.
struct ItemId {
  static bool IsValid(std::string_view id);
  static std::string New();
  // The id followed by the item-file extension.
  static std::string FileName(std::string_view id);
  // The file name is an item file's: a valid id followed by the extension.
  static bool IsItemFileName(std::string_view fileName);
};

}  // namespace Tavri::App::PasswordManager::Client
