#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Tavri::App::PasswordManager::Components {

// The UI state that one run hands to the next, as the persisted-state file holds it; members in file order.
class PersistentState {
 public:
  static constexpr double DefaultListWidth = 50.0;

  // The item list's share of the main screen, in percent.
  double ListWidth() const { return listWidth_; }
  void SetListWidth(double value) { listWidth_ = value; }

  // One of the item list's sort keys (0 to 5).
  std::int32_t SortOrder() const { return sortOrder_; }
  void SetSortOrder(std::int32_t value) { sortOrder_ = value; }

  const std::optional<std::string>& SearchKeywords() const { return searchKeywords_; }
  void SetSearchKeywords(std::optional<std::string> value) { searchKeywords_ = std::move(value); }

  friend bool operator==(const PersistentState&, const PersistentState&) = default;

 private:
  double listWidth_ = DefaultListWidth;
  std::int32_t sortOrder_ = 0;
  std::optional<std::string> searchKeywords_;
};

}  // namespace Tavri::App::PasswordManager::Components
