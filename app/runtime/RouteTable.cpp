/*
 * Finds a page by its path; of paths that are equal, the first one added wins.
 */
#include "app/runtime/RouteTable.h"

#include <QString>

namespace Tavri::App::PasswordManager::Components {

const RouteTable::Route* RouteTable::Find(const std::string& path) const {
  const QString wanted = QString::fromStdString(path);
  for (const Route& route : routes_) {
    if (QString::fromStdString(route.Path).compare(wanted, Qt::CaseInsensitive) == 0) {
      // Points into routes_, so a later Add may invalidate it.
      return &route;
    }
  }
  return nullptr;
}

}  // namespace Tavri::App::PasswordManager::Components
