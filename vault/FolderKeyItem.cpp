/*
 * Defines the default constructor of a class without any state.
 */
#include "vault/FolderKeyItem.h"

namespace Tavri::App::PasswordManager::Client {

FolderKeyItem::FolderKeyItem() = default;

}  // namespace Tavri::App::PasswordManager::Client
