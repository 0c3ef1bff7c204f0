#pragma once

#include <stdexcept>

namespace Tavri::App::PasswordManager::Components {

// A page function that failed, was unknown to the page, or could not be reached.
class PageScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tavri::App::PasswordManager::Components
