#pragma once

#include <nlohmann/json.hpp>

namespace Tavri::App::PasswordManager::Components {

// Where the Renderer sends what the page must draw: the web channel bridge in the application, a recorder in
// tests. A patch is {"root": id, "trees": {"<id>": tree, ...}, "removed": [id, ...]}.
class IPageSink {
 public:
  virtual ~IPageSink() = default;
  virtual void SendPatch(const nlohmann::json& patch) = 0;
};

}  // namespace Tavri::App::PasswordManager::Components
