/*
 * Keeps a non-owning pointer to at most one application service; the registered one must be
 * withdrawn before another can take its place.
 */
#include "app/service/ApplicationSingleton.h"

#include <string>

#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

void ApplicationSingleton::RegisterAppSvc(ApplicationService& service) {
  if (appSvc_ != nullptr) {
    throw Vorkel::Common::ApplicationError(std::string(AlreadyRegisteredText));
  }
  appSvc_ = &service;
}

void ApplicationSingleton::Unregister(const ApplicationService& service) {
  // Compared by address, so a service whose registration was refused cannot clear the registered
  // one.
  if (appSvc_ == &service) {
    appSvc_ = nullptr;
  }
}

}  // namespace Tavri::App::PasswordManager::Components
