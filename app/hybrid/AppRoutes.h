#pragma once

#include "app/runtime/RouteTable.h"

namespace Tavri::App::PasswordManager::Hybrid {

// Every page of the application by its route.
class AppRoutes {
 public:
  static Components::RouteTable Make();
};

}  // namespace Tavri::App::PasswordManager::Hybrid
