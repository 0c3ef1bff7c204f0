/*
 * Supplies the folder-specific parts of a key's envelope: its payload type and the associated data
 * naming the folder's path.
 */
#include "vault/FolderKeyWrapper.h"

#include "vault/Folder.h"
#include "vault/VaultNames.h"

namespace Tavri::App::PasswordManager::Client {

// Only the address is kept, since the folder is still being constructed when it passes itself
// here.
FolderKeyWrapper::FolderKeyWrapper(std::string appName, const Client::Folder& folder)
    : Wrapper(std::move(appName)), folder_(&folder) {}

std::string FolderKeyWrapper::GetPayloadType() const {
  return std::string(VaultNames::kFolderKeyPayloadType);
}

// Built anew at each call from the folder's invariant path.
Tavri::Proto::AssociatedData2 FolderKeyWrapper::GetAssociatedData2() const {
  Tavri::Proto::AssociatedData2 associatedData;
  auto* item = associatedData.add_associated_data_items();
  item->set_key(std::string(VaultNames::kFolderPathKey));
  item->set_value(folder_->InvariantFolderPath());
  return associatedData;
}

}  // namespace Tavri::App::PasswordManager::Client
