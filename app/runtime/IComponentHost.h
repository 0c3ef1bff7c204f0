#pragma once

#include <string>
#include <string_view>

namespace Tavri::App::PasswordManager::Client {
class PwmContext;
}

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;
class ApplicationState;

// What every component reaches through the application service it is given. The service lives above the
// component runtime and implements this, so that the runtime needs no more of it than these few calls.
class IComponentHost {
 public:
  static constexpr std::string_view LogSeparator = " | ";

  virtual ApplicationService& Service() = 0;
  virtual Client::PwmContext& Context() const = 0;
  virtual ApplicationState& State() = 0;
  virtual bool IsDarkTheme() const = 0;
  virtual void LogInfo(const std::string& text) const = 0;

 protected:
  ~IComponentHost() = default;
};

}  // namespace Tavri::App::PasswordManager::Components
