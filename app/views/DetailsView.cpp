/*
 * Draws the details pane of an item: a toolbar, the editable fields with the secret below them,
 * and a line naming the file the item is stored in. OfferFor derives from the view model's mode
 * and object which buttons and field states apply, and the render methods follow that one answer.
 * Typed text goes straight into the view model, while the buttons pass the work on to the
 * application. The handlers look the view model up again through Vm() when they run, because the
 * pane may show another one by then.
 */
#include "app/views/DetailsView.h"

#include <QDateTime>
#include <QLocale>

#include "app/runtime/RenderContext.h"
#include "app/service/ApplicationService.h"
#include "app/views/SecretView.h"
#include "app/views/ViewTexts.h"
#include "common/proto/Errors.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

// True for an empty text as well as for one of white space only, such as " \n": in both cases the
// search finds no other character.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

ViewNode Spacer() { return ViewNode("div").Style("height: 8px;"); }

struct ButtonLook {
  const char* testId;
  const char* caption;
  const char* icon;
  const char* color;
};

// Gives only the looks of a button; what a click does is chosen in RenderToolBar. A new kind of
// button needs a case in both, or it shows without a caption or does nothing.
ButtonLook LookOf(DetailsView::Button button) {
  switch (button) {
    case DetailsView::Button::New:
      return {"item-new", "New", "mdi-plus", "secondary"};
    case DetailsView::Button::Edit:
      return {"item-edit", "Edit", "mdi-pencil", "default"};
    case DetailsView::Button::Delete:
      return {"item-delete", "Delete", "mdi-delete", "default"};
    case DetailsView::Button::Save:
      return {"item-save", "Save", ViewTexts::kSaveIcon, "secondary"};
    case DetailsView::Button::Cancel:
      return {"item-cancel", ViewTexts::kCancel, "mdi-close", "default"};
  }
  return {"", "", "", "default"};
}

}  // namespace

// Viewing an item offers New, Edit and Delete; viewing nothing offers New alone; both New and Edit
// mode offer Save and Cancel. It is a plain function of the view model, so the rules can be
// checked without rendering.
DetailsView::Offer DetailsView::OfferFor(const DetailsVm& vm) {
  Offer offer;
  if (vm.Mode() == EditMode::View) {
    offer.Buttons.push_back(Button::New);
    if (!vm.IsNullModel()) {
      offer.Buttons.push_back(Button::Edit);
      offer.Buttons.push_back(Button::Delete);
    }
  } else {
    offer.Buttons = {Button::Save, Button::Cancel};
  }
  // Disabled and read-only are separate: without an object the fields are disabled in every mode,
  // while an item being viewed has enabled fields that cannot be changed.
  offer.FieldsDisabled = vm.IsNullModel();
  offer.FieldsReadOnly = vm.Mode() == EditMode::View;
  offer.FileMenu = vm.IsStoredInFileAvailable();
  return offer;
}

DetailsVm* DetailsView::Vm() const {
  // No view model is a normal state, which Render answers with a short text, whereas one of the
  // wrong kind is a programming error and throws.
  if (!ViewModel()) return nullptr;
  auto* vm = dynamic_cast<DetailsVm*>(ViewModel().get());
  if (!vm) throw Vorkel::Common::InvalidCastError("The details pane was given a view model of another kind.");
  return vm;
}

bool DetailsView::IsEditMode() const {
  // Asks the application's view model, not the one this pane was given, so it answers even when
  // the pane has none.
  const auto& vm = App().Vm();
  return vm.IsNew() || vm.IsEdit();
}

// While the main divider is being dragged the pane skips its renders, sparing the work of
// rebuilding all fields for each movement.
bool DetailsView::ShouldRender() { return !State().MainDivider().IsDrag(); }

ViewNode DetailsView::Render(RenderContext& context) {
  ViewNode paper("VSheet");
  paper.Prop("elevation", 0).Style("padding: 8px 12px;");
  DetailsVm* vm = Vm();
  // Built together with the other parts but kept apart, because it is attached outside the
  // scrolling area further down.
  std::optional<ViewNode> storedIn;
  if (!vm) {
    paper.Child("No details to show. " + QLocale().toString(QDateTime::currentDateTime()).toStdString());
  } else {
    // Worked out once per render, so that the toolbar, the fields and the file line cannot
    // disagree about the mode.
    const Offer offer = OfferFor(*vm);
    paper.Child(RenderToolBar(*vm, offer)).Child(RenderContent(context, *vm, offer));
    if (offer.FileMenu) storedIn = RenderStoredIn(*vm);
  }
  // The file line stands below the scrolling fields, as the list's count does below its rows: at the bottom
  // of a pane a little too short for the fields it would be cut in half.
  ViewNode pane("div");
  // The scrolling part takes the height that is left over. Its min-height of 0 lets it become
  // smaller than its content; without that, long fields would push the file line out of the pane
  // instead of scrolling.
  pane.Class("details-pane")
      .Style("height: 100%; display: flex; flex-direction: column;")
      .TestId("details")
      .Child(ViewNode("div")
                 .Class("details-scroll")
                 .Style("flex: 1 1 auto; min-height: 0; overflow-y: auto;")
                 .Child(std::move(paper)));
  if (storedIn) pane.Child(std::move(*storedIn));
  return pane;
}

ViewNode DetailsView::RenderToolBar(const DetailsVm& vm, const Offer& offer) {
  ViewNode bar("VSheet");
  bar.Prop("elevation", 0)
      .Class("details-tools")
      .Style(
          "display: flex; align-items: center; gap: 8px; "
          "flex-wrap: wrap; padding-bottom: 12px;");
  // The buttons appear in the order in which OfferFor listed them.
  for (const Button button : offer.Buttons) {
    const auto look = LookOf(button);
    ViewNode node("VBtn");
    node.TestId(look.testId)
        .Prop("variant", "outlined")
        .Prop("prependIcon", look.icon)
        .Prop("color", look.color)
        .Child(ViewNode("span").Child(std::string(look.caption)));
    switch (button) {
      case Button::New:
        node.On("click", [this]() { return NewClick(); });
        break;
      case Button::Edit:
        node.On("click", [this]() { return EditClick(); });
        break;
      case Button::Delete:
        node.On("click", [this]() { return DeleteClick(); });
        break;
      case Button::Save:
        node.On("click", [this]() { return SaveClick(); });
        break;
      case Button::Cancel:
        node.On("click", [this]() { return CancelClick(); });
        break;
    }
    bar.Child(std::move(node));
  }
  // The automatic left margin takes up the free space of the row and so pushes the mode text to
  // the right edge.
  bar.Child(ViewNode("VSheet")
                .Prop("elevation", 0)
                .Style("margin-left: auto;")
                .Child(ViewNode("VSheet")
                           .Prop("elevation", 0)
                           .Child(ViewNode("span")
                                      .TestId("details-mode")
                                      .Class("text-subtitle-2")
                                      .Child(vm.GetModeString()))));
  return bar;
}

ViewNode DetailsView::RenderContent(RenderContext& context, DetailsVm& vm, const Offer& offer) {
  // The settings that all four fields share. The captured references are used only while this
  // method runs, so the lambda must not be kept in a handler.
  const auto field = [&](const char* element, const char* testId) {
    ViewNode node(element);
    node.TestId(testId)
        .Prop("variant", "outlined")
        .Prop("disabled", offer.FieldsDisabled)
        .Prop("readonly", offer.FieldsReadOnly)
        .Prop("hideDetails", true);
    return node;
  };
  // Makes the change handler for one text field from the setter it should call. It captures the
  // component and the setter but not vm, whose reference may no longer be valid when the user
  // types.
  const auto bindTo = [this](void (DetailsVm::*set)(std::string)) {
    return [this, set](std::optional<std::string> text) {
      // A cleared field can report no text at all, which is stored as an empty string. A value
      // that was absent before is therefore empty, not absent, once its field has been typed in
      // and cleared.
      if (auto* vm = Vm()) (vm->*set)(text.value_or(""));
    };
  };

  ViewNode name = field("VTextField", "item-name");
  // An absent name is passed on as absent, not as an empty text; the other three fields do the
  // same.
  name.Prop("label", ViewTexts::kNameLabel)
      .Prop("density", "compact")
      .BindText("modelValue", vm.ResourceName() ? std::optional(*vm.ResourceName()) : std::nullopt,
                bindTo(&DetailsVm::SetResourceName));
  if (vm.Mode() == EditMode::New) {
    // A new item starts with its name: the field takes the focus, and a key of its own makes it a new field,
    // since a field only takes the focus when it appears.
    name.Key("item-name-new").Prop("autofocus", true);
  }
  ViewNode type = field("VSelect", "item-type");
  type.Prop("label", ViewTexts::kTypeLabel)
      .Prop("density", "compact")
      .Prop("items", ViewNode::Value(std::vector<std::string>(std::begin(ViewTexts::kItemTypes),
                                                              std::end(ViewTexts::kItemTypes))))
      .BindText("modelValue", vm.ResourceType() ? std::optional(*vm.ResourceType()) : std::nullopt,
                bindTo(&DetailsVm::SetResourceType));
  // Unlike the single-line fields it has no compact density and starts three rows high.
  ViewNode notes = field("VTextarea", "item-notes");
  notes.Prop("label", ViewTexts::kNotesLabel)
      .Prop("rows", 3)
      .BindText("modelValue", vm.Notes() ? std::optional(*vm.Notes()) : std::nullopt,
                bindTo(&DetailsVm::SetNotes));
  ViewNode username = field("VTextField", "item-username");
  username.Prop("prependInnerIcon", "mdi-account")
      .Prop("density", "compact")
      .Prop("placeholder", "User name")
      .BindText("modelValue", vm.Username() ? std::optional(*vm.Username()) : std::nullopt,
                bindTo(&DetailsVm::SetUsername));

  ViewNode content("VSheet");
  content.Prop("elevation", 0);
  ViewNode inner("VSheet");
  // The fields are moved into the layout here, so anything that changes name, type, notes or
  // username has to come before this statement.
  inner.Prop("elevation", 0)
      .Child(ViewNode("VSheet")
                 .Prop("elevation", 0)
                 .Style("display: flex; gap: 12px; align-items: center;")
                 .Child(ViewNode("div").Style("flex: 1 1 auto;").Child(std::move(name)))
                 .Child(ViewNode("span").Style("width: 4px;"))
                 .Child(ViewNode("VSheet").Prop("elevation", 0).Prop("width", 180).Child(std::move(type))))
      .Child(Spacer())
      .Child(ViewNode("VSheet").Prop("elevation", 0).Child(std::move(notes)))
      .Child(ViewNode("div").Style("height: 12px;"))
      .Child(ViewNode("VSheet").Prop("elevation", 0).Child(std::move(username)))
      .Child(ViewNode("div").Style("height: 12px;"))
      .Child(context.Child<SecretView>("secret", [&vm, this](SecretView& view) {
        // The secret pane shares ownership of the view model that belongs to these details, so
        // what is typed there is part of the same item when the details are saved.
        view.SetViewModel(vm.SharedSecretVm());
        // The secret pane gets this pane's own parent, not this pane, as its parent.
        view.SetParent(Parent());
      }));
  content.Child(std::move(inner));
  return content;
}

ViewNode DetailsView::RenderStoredIn(const DetailsVm& vm) {
  ViewNode activator("span");
  activator.TestId("file-menu")
      .Class("text-body-2 text-decoration-none")
      .Style("cursor: pointer; color: inherit;")
      .Child("Stored in " + vm.StoredInFileName());
  ViewNode menu("VMenu");
  // The text line fills the menu's activator slot, so a click on it opens the two entries. Both
  // work on the path, although the line itself shows only the file name.
  menu.Slot("activator", {std::move(activator)})
      .Child(ViewNode("VList")
                 .Prop("density", "compact")
                 .Child(ViewNode("VListItem")
                            .TestId("copy-file-path")
                            .Prop("prependIcon", "mdi-content-copy")
                            .Prop("title", "Copy the file's path")
                            .On("click", [this]() { return CopyFilePathClick(); }))
                 .Child(ViewNode("VDivider"))
                 .Child(ViewNode("VListItem")
                            .TestId("show-file-details")
                            .Prop("prependIcon", "mdi-information-outline")
                            .Prop("title", "Show the file's path")
                            .On("click", [this]() { return ShowFileDetailsClick(); })));
  return ViewNode("VSheet")
      .Prop("elevation", 0)
      .Class("details-stored-in")
      .Style(
          "flex: 0 0 auto; padding: 8px 12px; border-top: thin solid rgba(var(--v-border-color), "
          "var(--v-border-opacity));")
      .Child(std::move(menu));
}

// These four pass no item along: the application decides what they apply to. Only the deletion
// below names its item.
QCoro::Task<> DetailsView::NewClick() { co_await App().PerformNewItemShowClick(); }
QCoro::Task<> DetailsView::EditClick() { co_await App().PerformItemEditClick(); }
QCoro::Task<> DetailsView::SaveClick() { co_await App().PerformItemSaveClick(); }
QCoro::Task<> DetailsView::CancelClick() { co_await App().PerformItemCancelClick(); }

QCoro::Task<> DetailsView::DeleteClick() {
  auto* vm = Vm();
  // Checked again although the button is only offered with an item: the click may arrive after the
  // item has gone, and the next line goes through the object's pointer.
  if (!vm || vm->IsNullModel()) co_return;
  co_await App().PerformItemDeleteClick(vm->DataModel()->ResourceInfo());
}

std::string DetailsView::StoredPath() const {
  const auto* vm = Vm();
  // The path is read at the time of the click. Without a view model it is empty, which both
  // callers treat as nothing to do.
  return vm ? vm->StoredInFilePath() : std::string();
}

QCoro::Task<> DetailsView::CopyFilePathClick() {
  // A copy of its own, so the text stays valid while the coroutine waits, even if another item is
  // shown meanwhile.
  const std::string path = StoredPath();
  if (IsBlank(path)) co_return;
  // Copying reports failure through its result, and the user is told then; a success stays silent.
  if (!co_await App().CopyToClipboardAsync(path)) {
    co_await App().ShowErrorAsync("The file path could not be copied to the clipboard.");
  }
}

QCoro::Task<> DetailsView::ShowFileDetailsClick() {
  const std::string path = StoredPath();
  // An item without a file gets no message box, since it would open with nothing in it.
  if (IsBlank(path)) co_return;
  co_await App().ShowMessageBoxAsync("Item file", ViewNode("div").Child(path));
}

}  // namespace Tavri::App::PasswordManager::Components
