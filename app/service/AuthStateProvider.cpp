/*
 * Derives the user's authentication state from the vault folder open at the moment of the call,
 * and passes change notices on to listeners. The constructor registers the provider with the
 * service and the destructor withdraws it, so the service must outlive the provider.
 */
#include "app/service/AuthStateProvider.h"

#include "app/service/ApplicationService.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

AuthStateProvider::AuthStateProvider(ApplicationService& app) : app_(app) {
  app_.RegisterAuthStateProvider(this);
}

AuthStateProvider::~AuthStateProvider() {
  // When another provider has registered since, it stays in place.
  if (app_.AuthStateProvider() == this) {
    app_.RegisterAuthStateProvider(nullptr);
  }
}

AuthenticationState AuthStateProvider::GetAuthenticationState() const {
  const std::shared_ptr<Client::Folder>& folder = app_.Context().Folder();
  if (!folder || folder->FolderPath().empty()) {
    return AuthenticationState(std::string(NoFolderText));
  }
  return AuthenticationState(folder->FolderPath());
}

QCoro::Task<AuthenticationState> AuthStateProvider::GetAuthenticationStateAsync() const {
  co_return GetAuthenticationState();
}

void AuthStateProvider::AuthChanged() {
  // A listener must not add listeners from here: growing the vector would invalidate this loop's
  // iterators.
  for (const std::function<void()>& listener : listeners_) {
    listener();
  }
}

}  // namespace Tavri::App::PasswordManager::Components
