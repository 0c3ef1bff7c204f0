/*
 * Turns one entry's parameters and state into a view and decides what a click on it does. At
 * initialization the entry registers with its list and subscribes to the list's parameter changes;
 * from then on the list marks it through SetSelected, and the entry asks its renderer for a new
 * drawing. A click goes the other way, offering the entry's value to the list. A group draws a
 * nested list that names this entry's list as its parent, which joins both into one selection.
 */
#include "app/pages/ModListItem.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/pages/ModList.h"
#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"
#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components::Pages {

namespace {

// An absent, empty or whitespace-only text is blank. The cast to unsigned char matters because
// isspace is undefined for negative values.
bool IsBlank(const std::optional<std::string>& text) {
  return !text ||
         std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

ViewNode IconNode(const std::string& icon, ModColor color, ModSize size) {
  return ViewNode("VIcon")
      .Prop("icon", icon)
      .Prop("color", ModColorName(color))
      .Prop("size", ModSizeName(size));
}

}  // namespace

ModListItem::~ModListItem() {
  if (List == nullptr) return;
  // Leaving the page always completes, whatever the list says.
  try {
    List->RemoveParametersChanged(listSubscription_);
    List->Unregister(*this);
  } catch (...) {
  }
}

void ModListItem::SetExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (ExpandedChanged) ExpandedChanged(expanded);
}

bool ModListItem::IsDisabled() const { return Disabled || (List != nullptr && List->Disabled); }

bool ModListItem::IsDense() const {
  // An explicit setting wins even when it is false, so an entry can opt out of a dense list.
  if (Dense) return *Dense;
  return List != nullptr && List->Dense;
}

void ModListItem::SetSelected(bool selected) {
  // A disabled entry keeps the mark it has, and an unchanged mark causes no redraw.
  if (IsDisabled() || selected_ == selected) return;
  selected_ = selected;
  RequestRender();
}

void ModListItem::OnClickHandler(const ViewNode::Value& event) {
  if (IsDisabled()) return;
  // The caller's handler replaces everything below: no opening, selection, navigation or command.
  if (OnClickHandlerPreventDefault) {
    if (OnClick) OnClick(event);
    return;
  }
  // A click on a group only opens or closes it; neither its value nor its OnClick is used.
  if (NestedList) {
    SetExpanded(!expanded_);
    return;
  }
  // Unforced, so the list ignores the value unless it is clickable and can select. Selection comes
  // before OnClick, so the handler already sees the new value in the list.
  if (List != nullptr) List->SetSelectedValue(Value, false);
  if (OnClick) OnClick(event);
  // A link ends the click here, so a command set on the same entry does not run.
  if (Href) {
    if (Navigate) {
      Navigate(*Href, ForceLoad);
    } else if (HasApp()) {
      App().Navigate(*Href);
    }
    return;
  }
  if (Command && Command->CanExecute(CommandParameter)) Command->Execute(CommandParameter);
}

void ModListItem::OnListParametersChanged() {
  textTypo_ = IsDense() ? SmallBodyTypo : NormalBodyTypo;
  RequestRender();
}

void ModListItem::RequestRender() {
  // An entry that no renderer owns can still change state; it just asks for no drawing.
  if (OwningRenderer() != nullptr) OwningRenderer()->RequestRender(*this);
}

std::string ModListItem::Classname() const {
  std::string classes(BaseClass);
  const auto add = [&classes](std::string_view name) { classes += " " + std::string(name); };
  const bool clickable = List != nullptr && List->Clickable;
  if (IsDense()) add(DenseClass);
  if (!DisableGutters && !(List != nullptr && List->DisableGutters)) add(GutterClass);
  if (clickable) add(ClickableClass);
  if (clickable && !DisableRipple && !IsDisabled()) add(RippleClass);
  if (selected_ && !IsDisabled()) {
    // With the list color Success this gives "tavri-selected-item text-success
    // bg-success-lighten-5".
    const std::string color = List != nullptr ? ModColorName(List->Color) : "";
    add(std::string(SelectedClassStart) + color + std::string(SelectedClassMiddle) + color +
        std::string(SelectedClassEnd));
  }
  if (IsDisabled()) add(DisabledClass);
  if (!Class.empty()) add(Class);
  return classes;
}

void ModListItem::OnInitialized() {
  // Sets the field directly, so ExpandedChanged is not called for the starting state.
  expanded_ = InitiallyExpanded;
  if (List == nullptr) return;
  // Registering can mark the entry at once if the list already holds its value.
  List->Register(*this);
  OnListParametersChanged();
  listSubscription_ = List->AddParametersChanged([this] { OnListParametersChanged(); });
}

ViewNode ModListItem::Render(RenderContext& context) {
  ViewNode outer("div");
  outer.Prop(std::string(Attribute), std::string(AttributeValue));
  for (const auto& [name, value] : Attributes) outer.Prop(name, value);
  outer.Class(Classname());
  outer.On("click", [this](ViewNode::Value event) { OnClickHandler(event); });
  if (!Style.empty()) outer.Style(Style);
  // An avatar takes precedence: the icon is drawn only when the avatar is blank.
  if (!IsBlank(Avatar)) {
    outer.Child(
        ViewNode("div")
            .Class(std::string(AvatarClassName))
            .Child(ViewNode("VAvatar").Class(AvatarClass).Child(IconNode(*Avatar, IconColor, IconSize))));
  } else if (!IsBlank(Icon)) {
    outer.Child(ViewNode("div").Class(std::string(IconClass)).Child(IconNode(*Icon, IconColor, IconSize)));
  }
  std::string textClass(TextClass);
  if (Inset) textClass += " " + std::string(InsetClass);
  ViewNode text("div");
  text.Class("text-" + std::string(textTypo_ == SmallBodyTypo ? "body-2" : "body-1"))
      .Prop("data-typo", textTypo_);
  if (ChildContent) {
    text.Child(ChildContent(context));
  } else {
    text.Child(Text.value_or(""));
  }
  outer.Child(ViewNode("div").Class(textClass).Child(std::move(text)));
  if (!NestedList) return outer;

  const std::optional<std::string>& expandIcon = expanded_ ? ExpandLessIcon : ExpandMoreIcon;
  outer.Child(IconNode(expandIcon.value_or(""), AdornmentColor, IconSize));
  ViewNode group("div");
  group.Child(std::move(outer));
  ViewNode collapse("div");
  // The nested list stays placed while closed, so its entries keep their registration and marks.
  collapse.Class(expanded_ ? "tavri-collapse" : "tavri-collapse d-none");
  ModList* enclosing = List;
  // Passes on the effective states, not just the entry's own, so a disabled group or a disabled
  // outer list disables the entries nested inside.
  const bool disabled = IsDisabled();
  const bool dense = IsDense();
  collapse.Child(context.Child<ModList>("nested", [this, enclosing, disabled, dense](ModList& nested) {
    // Without an enclosing list the nested one becomes the root of its own selection and is not
    // clickable.
    nested.ParentList = enclosing;
    nested.Clickable = enclosing != nullptr && enclosing->Clickable;
    nested.Color = enclosing != nullptr ? enclosing->Color : ModColor::Primary;
    nested.Class = std::string(ModList::NestedClass);
    nested.Disabled = disabled;
    nested.Dense = dense;
    nested.DisablePadding = true;
    nested.ChildContent = NestedList;
  }));
  group.Child(std::move(collapse));
  return group;
}

}  // namespace Tavri::App::PasswordManager::Components::Pages
