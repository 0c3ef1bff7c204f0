#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/service/AuthenticationState.h"

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;

// Nobody signs in: the user counts as authenticated under the open vault folder's path, or under a fixed text
// while there is no folder.
class AuthStateProvider {
 public:
  static constexpr std::string_view NoFolderText = "Tavri user";

  // Registers itself with the service.
  explicit AuthStateProvider(ApplicationService& app);
  ~AuthStateProvider();
  AuthStateProvider(const AuthStateProvider&) = delete;
  AuthStateProvider& operator=(const AuthStateProvider&) = delete;

  // Built afresh from the vault context at each call; completes at once.
  AuthenticationState GetAuthenticationState() const;
  QCoro::Task<AuthenticationState> GetAuthenticationStateAsync() const;

  // Announces a new state to the listeners (the root component asks again).
  void AuthChanged();
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  ApplicationService& app_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace Tavri::App::PasswordManager::Components
