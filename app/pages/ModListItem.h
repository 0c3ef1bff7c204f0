/*
 * Declares a list entry whose behavior follows from which optional parameters are set. The
 * parameters are public and filled in by whoever places the entry, before initialization uses List
 * to register it. The private fields hold what changes afterwards: the open state, the selection
 * mark and the text level taken from the list. An entry inside a list unsubscribes and unregisters
 * itself when destroyed.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/pages/ModValue.h"
#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

// A forward declaration is enough because the type is used here only through pointers and
// references.
class ModList;

// One entry of a ModList: a text, a link, a command or an expandable group holding a nested list. It shows
// whether it holds its list's selected value.
class ModListItem : public VorkelComponentBase {
 public:
  using Content = std::function<ViewNode(RenderContext& context)>;
  using NestedContent = std::function<ViewNode(RenderContext& context, ModList& list)>;

  static constexpr std::string_view Attribute = "role";
  static constexpr std::string_view AttributeValue = "listitem";
  static constexpr std::string_view BaseClass = "tavri-list-item";
  static constexpr std::string_view DenseClass = "tavri-list-item-dense";
  static constexpr std::string_view GutterClass = "tavri-list-item-gutters";
  static constexpr std::string_view ClickableClass = "tavri-list-item-clickable";
  static constexpr std::string_view RippleClass = "v-ripple-target";
  static constexpr std::string_view DisabledClass = "tavri-list-item-disabled";
  // The list's color name goes between these three pieces, once for the text and once for the
  // background.
  static constexpr std::string_view SelectedClassStart = "tavri-selected-item text-";
  static constexpr std::string_view SelectedClassMiddle = " bg-";
  static constexpr std::string_view SelectedClassEnd = "-lighten-5";
  static constexpr std::string_view IconClass = "tavri-list-item-icon";
  static constexpr std::string_view AvatarClassName = "tavri-list-item-avatar";
  static constexpr std::string_view TextClass = "tavri-list-item-text";
  static constexpr std::string_view InsetClass = "tavri-list-item-text-inset";
  static constexpr std::string_view DefaultExpandLessIcon = "mdi-chevron-up";
  static constexpr std::string_view DefaultExpandMoreIcon = "mdi-chevron-down";
  // The library's text levels that an entry uses.
  static constexpr int NormalBodyTypo = 9;
  static constexpr int SmallBodyTypo = 10;

  ~ModListItem() override;

  // Parameters.
  std::optional<std::string> Text;
  // When set, this is drawn instead of Text.
  Content ChildContent;
  // What the list compares to find its selected entry; a null value is not matched.
  ModValue Value;
  std::optional<std::string> Avatar;
  std::string AvatarClass;
  std::optional<std::string> Icon;
  ModColor IconColor = ModColor::Inherit;
  ModSize IconSize = ModSize::Medium;
  ModColor AdornmentColor = ModColor::Default;
  // May be emptied; the group then draws its expand icon with an empty name.
  std::optional<std::string> ExpandLessIcon{std::string(DefaultExpandLessIcon)};
  std::optional<std::string> ExpandMoreIcon{std::string(DefaultExpandMoreIcon)};
  // When set, a click navigates there and Command is not used.
  std::optional<std::string> Href;
  bool ForceLoad = false;
  // Shared ownership lets several entries hold the same command. It runs only if CanExecute
  // accepts CommandParameter.
  std::shared_ptr<IModCommand> Command;
  ModValue CommandParameter;
  std::function<void(const ViewNode::Value&)> OnClick;
  bool OnClickHandlerPreventDefault = false;
  // Setting this turns the entry into a group: a click then toggles it and does nothing else,
  // unless OnClickHandlerPreventDefault is set.
  NestedContent NestedList;
  std::function<void(bool)> ExpandedChanged;
  // Read once at initialization; later changes go through SetExpanded.
  bool InitiallyExpanded = false;
  bool Disabled = false;
  bool DisableRipple = false;
  bool Inset = false;
  // Empty means the list decides; true or false overrides the list.
  std::optional<bool> Dense;
  bool DisableGutters = false;
  std::string Class;
  std::string Style;
  std::map<std::string, nlohmann::json> Attributes;
  // The enclosing list, handed down by it; none outside any list.
  ModList* List = nullptr;
  // Where a link entry goes; by default the window's navigation.
  std::function<void(const std::string& href, bool forceLoad)> Navigate;

  bool Expanded() const { return expanded_; }
  // Calls ExpandedChanged only on a real change and requests no drawing itself.
  void SetExpanded(bool expanded);
  // The entry's own or its list's Disabled.
  bool IsDisabled() const;
  bool IsDense() const;
  bool IsSelected() const { return selected_; }
  int TextTypo() const { return textTypo_; }

  // Called by the list to set or clear the mark. It does not change the list's selected value, so
  // calling it from elsewhere would leave the two apart.
  void SetSelected(bool selected);
  void OnClickHandler(const ViewNode::Value& event);
  void OnListParametersChanged();

  std::string Classname() const;
  void OnInitialized() override;
  std::string ClassName() const override { return "ModListItem"; }
  ViewNode Render(RenderContext& context) override;

 private:
  void RequestRender();

  bool expanded_ = false;
  bool selected_ = false;
  // Stays 0 for an entry outside any list, which is drawn as "body-1".
  int textTypo_ = 0;
  // The id needed to unsubscribe on destruction; 0 until the entry has subscribed.
  int listSubscription_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
