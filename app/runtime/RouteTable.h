#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components {

// Which layout frames a page.
enum class PageLayout { Init, Main };

// The pages of the window by route. The application assembles it (the main screen's pages live in their own
// library); tests make their own.
class RouteTable {
 public:
  struct Route {
    std::string Path;
    std::type_index Type;
    std::function<std::unique_ptr<VorkelComponentBase>()> Make;
    PageLayout Layout;
    // What the window's title names the page by; empty names the application alone.
    std::string Title;
  };

  template <class Page>
  RouteTable& Add(std::string path, PageLayout layout, std::string title = {}) {
    routes_.push_back(Route{std::move(path), typeid(Page), [] { return std::make_unique<Page>(); }, layout,
                            std::move(title)});
    return *this;
  }
  // Exact match of the path, ignoring letter case; none when no page has it.
  const Route* Find(const std::string& path) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace Tavri::App::PasswordManager::Components
