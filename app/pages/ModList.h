#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/ModValue.h"
#include "app/runtime/ViewNode.h"
#include "app/runtime/VorkelComponentBase.h"

namespace Tavri::App::PasswordManager::Components::Pages {

class ModListItem;

// A vertical list of entries (ModListItem), headings (ModListSubheader) and nested lists, in which one value
// is selected across the whole tree of nested lists. The list hands itself to everything its content places:
// the content is drawn with the list, and the entries and lists it places name the list as their own.
class ModList : public VorkelComponentBase {
 public:
  // The list's content; it places its entries with the context and names the list as their ModList.
  using Content = std::function<ViewNode(RenderContext& context, ModList& list)>;

  static constexpr std::string_view BaseClass = "tavri-list";
  static constexpr std::string_view PaddingClass = "tavri-list-padding";
  static constexpr std::string_view NestedClass = "tavri-nested-list";
  static constexpr std::string_view NoValueText = "(none)";
  static constexpr std::string_view ValueSeparator = " ";
  static constexpr std::string_view EntrySeparator = ";";

  ~ModList() override;

  // Parameters.
  Content ChildContent;
  ModColor Color = ModColor::Primary;
  bool Clickable = false;
  bool DisablePadding = false;
  bool Dense = false;
  bool DisableGutters = false;
  bool Disabled = false;
  std::function<void(const ModValue&)> SelectedValueChanged;
  std::function<void(ModListItem*)> SelectedItemChanged;
  ModList* ParentList = nullptr;
  std::string Class;
  std::string Style;
  std::map<std::string, nlohmann::json> Attributes;

  const ModValue& SelectedValue() const { return selectedValue_; }
  ModListItem* SelectedItem() const { return selectedItem_; }
  // The two-way parameters: setting them selects, forced.
  void SetSelectedValue(const ModValue& value) { SetSelectedValue(value, true); }
  void SetSelectedItem(ModListItem* item);

  bool CanSelect() const { return canSelect_; }
  const std::vector<ModListItem*>& Items() const { return items_; }
  const std::vector<ModList*>& ChildLists() const { return childLists_; }

  void Register(ModListItem& item);
  void Unregister(ModListItem& item);
  void Register(ModList& list);
  void Unregister(ModList& list);
  void SetSelectedValue(const ModValue& value, bool force);
  void SetSelectedValueForced(const ModValue& value);
  std::string ItemsToString() const;

  // Raised after every parameter update; the entries subscribe.
  int AddParametersChanged(std::function<void()> listener);
  void RemoveParametersChanged(int id);

  std::string Classname() const;
  void OnInitialized() override;
  void OnParametersSet() override;
  std::string ClassName() const override { return "ModList"; }
  ViewNode Render(RenderContext& context) override;

 private:
  void SelectAmongEntries(const ModValue& value);
  void RaiseSelectedItemChanged();

  ModValue selectedValue_;
  ModListItem* selectedItem_ = nullptr;
  bool canSelect_ = false;
  bool initialized_ = false;
  std::vector<ModListItem*> items_;
  std::vector<ModList*> childLists_;
  std::vector<std::pair<int, std::function<void()>>> parametersChanged_;
  int nextListener_ = 1;
};

}  // namespace Tavri::App::PasswordManager::Components::Pages
