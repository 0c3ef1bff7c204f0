#pragma once

namespace Tavri::App::PasswordManager::Client {

// A folder key as an entry of its own. It holds nothing: a folder keeps its key in its FolderKeyWrapper.
class FolderKeyItem {
 public:
  FolderKeyItem();
};

}  // namespace Tavri::App::PasswordManager::Client
