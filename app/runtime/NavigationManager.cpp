#include "app/runtime/NavigationManager.h"

namespace Tavri::App::PasswordManager::Components {

std::string NavigationManager::Path() const {
  const std::size_t end = relative_.find_first_of("?#");
  return relative_.substr(0, end);
}

void NavigationManager::NavigateTo(const std::string& uri) {
  std::string relative = uri;
  if (relative.starts_with(BaseUri)) {
    relative = relative.substr(BaseUri.size());
  }
  while (relative.starts_with('/')) {
    relative.erase(0, 1);
  }
  relative_ = relative;
  ++count_;
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    listener();
  }
}

}  // namespace Tavri::App::PasswordManager::Components

namespace Tavri::App::PasswordManager::Components {

int NavigationManager::AddLocationChanged(std::function<void()> listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void NavigationManager::RemoveLocationChanged(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace Tavri::App::PasswordManager::Components
