#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

bool HasAny(const std::optional<TextMatches>& matches) { return matches && !matches->empty(); }

}  // namespace

bool SearchedItem::IsMatch() const {
  return matches_ && (HasAny(matches_->name) || HasAny(matches_->username) || HasAny(matches_->notes));
}

}  // namespace Tavri::App::PasswordManager::Client
