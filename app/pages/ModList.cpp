/*
 * Keeps one selected value in step across a tree of nested lists. Entries and child lists register
 * themselves with their list, and a selection made in any list is stored there, passed down to its
 * entries and child lists, and then offered to the parent. The comparison with the stored value
 * stops this traffic from running in circles. Entries also subscribe here to hear when the list's
 * parameters change.
 */
#include "app/pages/ModList.h"

#include <algorithm>
#include <utility>

#include "app/pages/ModListItem.h"
#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"

namespace Tavri::App::PasswordManager::Components::Pages {

namespace {

// Compares addresses, not contents, so registering the same object twice leaves one pointer. The
// lists own none of these objects.
template <class T>
void AddOnce(std::vector<T*>& set, T& entry) {
  if (std::find(set.begin(), set.end(), &entry) == set.end()) set.push_back(&entry);
}

template <class T>
void Remove(std::vector<T*>& set, T& entry) {
  set.erase(std::remove(set.begin(), set.end(), &entry), set.end());
}

// The text that ItemsToString shows for a value: {"Item": {"Name": text}} names an entry; nothing else does.
const std::string* NameOf(const ModValue& value) {
  if (!value.is_object()) return nullptr;
  const auto item = value.find("Item");
  if (item == value.end() || !item->is_object()) return nullptr;
  const auto name = item->find("Name");
  if (name == item->end() || !name->is_string()) return nullptr;
  return name->get_ptr<const std::string*>();
}

}  // namespace

ModList::~ModList() {
  // The listeners go first, so no entry can be called back through this list while it is being
  // taken down.
  parametersChanged_.clear();
  if (ParentList != nullptr) ParentList->Unregister(*this);
}

void ModList::SetSelectedItem(ModListItem* item) {
  if (item == selectedItem_) return;
  // Selection goes by value: a null item selects the null value and so clears the selection.
  SetSelectedValue(item != nullptr ? item->Value : ModValue(), true);
}

void ModList::Register(ModListItem& item) {
  AddOnce(items_, item);
  // An entry placed after the value was chosen takes up the mark here. A null value matches
  // nothing, so entries without a value are not marked.
  if (canSelect_ && !selectedValue_.is_null() && item.Value == selectedValue_) {
    item.SetSelected(true);
    selectedItem_ = &item;
    RaiseSelectedItemChanged();
  }
}

void ModList::Unregister(ModListItem& item) { Remove(items_, item); }

void ModList::Register(ModList& list) { AddOnce(childLists_, list); }

void ModList::Unregister(ModList& list) { Remove(childLists_, list); }

void ModList::SetSelectedValue(const ModValue& value, bool force) {
  if (!force && (!canSelect_ || !Clickable)) return;
  // Ends the recursion. When a nested list selects "three", it stores the value and tells its
  // parent; the parent passes it down again, and the nested list returns here because it already
  // holds "three".
  if (selectedValue_ == value) return;
  selectedValue_ = value;
  if (SelectedValueChanged) SelectedValueChanged(value);
  // The entries are marked before the item callback runs, so that callback receives the new entry
  // and not the old one.
  SelectAmongEntries(value);
  RaiseSelectedItemChanged();
  if (ParentList != nullptr) ParentList->SetSelectedValue(value, false);
}

void ModList::SetSelectedValueForced(const ModValue& value) {
  // Unlike SetSelectedValue, this marks the entries again even for an unchanged value; only the
  // value callback depends on a real change, so the comparison must come before the assignment.
  const bool unchanged = selectedValue_ == value;
  selectedValue_ = value;
  SelectAmongEntries(value);
  RaiseSelectedItemChanged();
  if (!unchanged && SelectedValueChanged) SelectedValueChanged(value);
  if (ParentList != nullptr) ParentList->SetSelectedValue(value, false);
}

void ModList::SelectAmongEntries(const ModValue& value) {
  selectedItem_ = nullptr;
  // Snapshots: a callback may register or unregister entries and lists meanwhile.
  const std::vector<ModListItem*> items = items_;
  for (ModListItem* item : items) {
    const bool selected = !value.is_null() && item->Value == value;
    item->SetSelected(selected);
    if (selected) selectedItem_ = item;
  }
  const std::vector<ModList*> lists = childLists_;
  for (ModList* list : lists) {
    list->SetSelectedValue(value, false);
    // A match inside a nested list becomes this list's selected item too; a nested list without
    // one leaves the item found so far.
    if (list->SelectedItem() != nullptr) selectedItem_ = list->SelectedItem();
  }
}

void ModList::RaiseSelectedItemChanged() {
  if (SelectedItemChanged) SelectedItemChanged(selectedItem_);
}

std::string ModList::ItemsToString() const {
  std::string text;
  const std::vector<ModListItem*> items = items_;
  for (const ModListItem* item : items) {
    const std::string* name = NameOf(item->Value);
    // A list with an entry named A and an entry without a name gives "A ;(none) ;".
    text += name != nullptr ? *name : std::string(NoValueText);
    text += ValueSeparator;
    text += EntrySeparator;
  }
  return text;
}

int ModList::AddParametersChanged(std::function<void()> listener) {
  parametersChanged_.emplace_back(nextListener_, std::move(listener));
  // Returns the id just stored, then advances. Ids start at 1, so an entry's initial 0 matches no
  // listener.
  return nextListener_++;
}

void ModList::RemoveParametersChanged(int id) {
  std::erase_if(parametersChanged_, [id](const auto& entry) { return entry.first == id; });
}

std::string ModList::Classname() const {
  std::string classes(BaseClass);
  if (!DisablePadding) classes += " " + std::string(PaddingClass);
  if (!Class.empty()) classes += " " + Class;
  return classes;
}

void ModList::OnInitialized() {
  initialized_ = true;
  if (ParentList != nullptr) {
    ParentList->Register(*this);
    // Whether a list can select is settled once, at initialization: a nested list copies its
    // parent's answer, while an outermost list needs a callback or a value that is already set.
    canSelect_ = ParentList->CanSelect();
  } else {
    canSelect_ = SelectedItemChanged || SelectedValueChanged || !selectedValue_.is_null();
  }
}

void ModList::OnParametersSet() {
  VorkelComponentBase::OnParametersSet();
  // Works on a copy, so a listener may subscribe or unsubscribe during the round.
  const auto listeners = parametersChanged_;
  for (const auto& [id, listener] : listeners) listener();
}

ViewNode ModList::Render(RenderContext& context) {
  ViewNode list("div");
  for (const auto& [name, value] : Attributes) list.Prop(name, value);
  list.Class(Classname());
  if (!Style.empty()) list.Style(Style);
  if (ChildContent) list.Child(ChildContent(context, *this));
  return list;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
