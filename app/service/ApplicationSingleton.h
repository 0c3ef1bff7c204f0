#pragma once

#include <stdexcept>
#include <string_view>

namespace Tavri::App::PasswordManager::Components {

class ApplicationService;

// The process's one application service, for the window's closing step.
class ApplicationSingleton {
 public:
  static constexpr std::string_view AlreadyRegisteredText = "An application service is already registered.";

  ApplicationService* AppSvc() const { return appSvc_; }
  // Throws ApplicationError when a service is registered already; the first one stays.
  void RegisterAppSvc(ApplicationService& service);
  void Unregister(const ApplicationService& service);

 private:
  ApplicationService* appSvc_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Components
