#pragma once

#include <string>
#include <utility>

namespace Tavri::App::PasswordManager::Components {

// Who the window's user counts as: one identity without claims, authenticated exactly when its
// authentication type is not empty.
class AuthenticationState {
 public:
  explicit AuthenticationState(std::string authenticationType)
      : authenticationType_(std::move(authenticationType)) {}

  const std::string& AuthenticationType() const { return authenticationType_; }
  bool IsAuthenticated() const { return !authenticationType_.empty(); }
  // No claims, hence no name.
  bool HasName() const { return false; }

 private:
  std::string authenticationType_;
};

}  // namespace Tavri::App::PasswordManager::Components
