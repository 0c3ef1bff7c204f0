#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tavri::App::PasswordManager::Components {

// The page's address inside the single-page window. Addresses are kept in C++: a navigation changes the
// route that the root component draws, and never loads anything.
class NavigationManager {
 public:
  static constexpr std::string_view BaseUri = "app://tavri/";

  // The absolute address.
  std::string Uri() const { return std::string(BaseUri) + relative_; }
  // The address relative to the base address, without a leading '/'.
  const std::string& RelativeUri() const { return relative_; }
  // The path of the relative address, without query or fragment.
  std::string Path() const;
  // The path that NavigateTo(uri) would go to.
  static std::string PathOf(const std::string& uri);
  // An absolute address under the base, or a relative one ("settings", "/settings").
  void NavigateTo(const std::string& uri);
  // Runs after each navigation.
  int AddLocationChanged(std::function<void()> listener);
  void RemoveLocationChanged(int id);
  int NavigationCount() const { return count_; }

 private:
  std::string relative_;
  int count_ = 0;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace Tavri::App::PasswordManager::Components
