/*
 * Tells whether a result entry holds any match.
 */
#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {

// False before SetMatches, and after one given no matches.
bool SearchedItem::IsMatch() const { return hasMatches_ && !matches_.empty(); }

}  // namespace Tavri::App::PasswordManager::Client
