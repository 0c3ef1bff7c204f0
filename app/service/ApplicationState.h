/*
 * Plain in-memory storage for layout measures, the search text and the persisted settings. The
 * setters store what they get: none checks a range or announces a change. The divider and the
 * persisted part are also handed out by mutable reference, so they can change without a setter
 * being called.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/settings/DividerState.h"
#include "app/settings/PersistentState.h"

namespace Tavri::App::PasswordManager::Components {

// The in-memory UI state of one application service. Only the persisted part outlives the run.
class ApplicationState {
 public:
  const std::optional<std::string>& SearchString() const { return searchString_; }
  void SetSearchString(std::optional<std::string> value) { searchString_ = std::move(value); }

  float ColumnWidth() const { return columnWidth_; }
  void SetColumnWidth(float value) { columnWidth_ = value; }

  // Where a drag of the main screen's divider starts from.
  float LeftMenuWidth() const { return leftMenuWidth_; }
  void SetLeftMenuWidth(float value) { leftMenuWidth_ = value; }

  std::int32_t PageIndex() const { return pageIndex_; }
  void SetPageIndex(std::int32_t value) { pageIndex_ = value; }

  float ListWidth() const { return listWidth_; }
  void SetListWidth(float value) { listWidth_ = value; }

  float ListHeight() const { return listHeight_; }
  void SetListHeight(float value) { listHeight_ = value; }

  float FirstItemHeight() const { return firstItemHeight_; }
  void SetFirstItemHeight(float value) { firstItemHeight_ = value; }

  const Components::DividerState& MainDivider() const { return mainDivider_; }
  // Changes made through this reference land directly in the state.
  Components::DividerState& MainDivider() { return mainDivider_; }

  // The type needs its namespace here because the method of the same name hides it inside the
  // class.
  const Components::PersistentState& PersistentState() const { return persistentState_; }
  Components::PersistentState& PersistentState() { return persistentState_; }
  // Assigns into the existing member, so references taken earlier stay valid and see the new
  // content.
  void SetPersistentState(Components::PersistentState value) { persistentState_ = std::move(value); }

 private:
  // No value is distinct from an empty search text.
  std::optional<std::string> searchString_;
  float columnWidth_ = 270.0F;
  float leftMenuWidth_ = 700.0F;
  // Negative until set, so it cannot serve as an index before that.
  std::int32_t pageIndex_ = -1;
  // The list sizes and the item height are zero until set; a reader that divides by one must check
  // first.
  float listWidth_ = 0;
  float listHeight_ = 0;
  float firstItemHeight_ = 0;
  Components::DividerState mainDivider_;
  Components::PersistentState persistentState_;
};

}  // namespace Tavri::App::PasswordManager::Components
