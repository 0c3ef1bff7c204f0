/*
 * Holds the current address as text relative to the base and tells its listeners after each
 * navigation. NavigateTo and PathOf both reduce an address through RelativeOf, so a path asked for
 * beforehand equals the one reached later.
 */
#include "app/runtime/NavigationManager.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

std::string RelativeOf(const std::string& uri) {
  std::string relative = uri;
  if (relative.starts_with(NavigationManager::BaseUri)) {
    relative = relative.substr(NavigationManager::BaseUri.size());
  }
  while (relative.starts_with('/')) {
    relative.erase(0, 1);
  }
  return relative;
}

}  // namespace

std::string NavigationManager::PathOf(const std::string& uri) {
  const std::string relative = RelativeOf(uri);
  // Without '?' or '#' the search gives npos and the whole text is kept; "item?id=3#top" becomes
  // "item".
  return relative.substr(0, relative.find_first_of("?#"));
}

std::string NavigationManager::Path() const { return PathOf(relative_); }

void NavigationManager::NavigateTo(const std::string& uri) {
  relative_ = RelativeOf(uri);
  ++count_;
  // A listener may add or remove listeners, which would invalidate a loop over the member itself.
  // One removed during the round is still called from this copy.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    listener();
  }
}

}  // namespace Tavri::App::PasswordManager::Components

namespace Tavri::App::PasswordManager::Components {

int NavigationManager::AddLocationChanged(std::function<void()> listener) {
  // Ids count up from 1 and are not handed out again after a removal.
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void NavigationManager::RemoveLocationChanged(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Tavri::App::PasswordManager::Components
