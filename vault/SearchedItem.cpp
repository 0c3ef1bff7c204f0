#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

bool HasAny(const std::optional<TextMatches>& matches) { return matches && !matches->empty(); }

}  // namespace

bool SearchedItem::IsMatch() const {
  return HasAny(nameMatches_) || HasAny(usernameMatches_) || HasAny(notesMatches_);
}

}  // namespace Tavri::App::PasswordManager::Client
