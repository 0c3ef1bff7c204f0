#include "app/views/ListView.h"

#include <algorithm>
#include <cmath>

#include "app/runtime/RenderContext.h"
#include "app/runtime/Renderer.h"
#include "app/service/ApplicationService.h"
#include "app/views/ItemRow.h"
#include "app/views/ViewTexts.h"
#include "common/proto/Errors.h"
#include "vault/PwmContext.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using Client::SearchedItem;
using Client::SortBy;

constexpr const char* kSelectedRowClass = "item-row--selected";
constexpr const char* kHeaderClass = "item-head";

}  // namespace

ListView::ListView() {
  searchDebounce_.setSingleShot(true);
  searchDebounce_.setInterval(kSearchDebounceMs);
  // A coarse timer may fire up to 5 % late, which would be most of the time that a search may take.
  searchDebounce_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&searchDebounce_, &QTimer::timeout, [this] {
    if (auto* renderer = OwningRenderer()) {
      renderer->RunDetached(SearchClick(Context().Folder()->SearchedList().SearchCriteria().Keywords),
                            ComponentId());
    }
  });
}

ListVm* ListView::Vm() const {
  if (!ViewModel()) return nullptr;
  auto* vm = dynamic_cast<ListVm*>(ViewModel().get());
  if (!vm) throw Vorkel::Common::InvalidCastError("The item list was given a view model of another kind.");
  return vm;
}

std::string ListView::RecordCountText(size_t count) {
  return count == 1 ? "One item" : std::to_string(count) + " items";
}

std::string ListView::RecordCountString() const {
  return RecordCountText(Context().Folder()->SearchedList().Results().size());
}

std::string ListView::SelectedItemResourceName() const {
  if (!selected_) return "(nothing selected)";
  const auto& item = selected_->ResourceItem();
  if (!item || !item->ResourceInfo()) return "(no name)";
  return item->ResourceInfo()->Name();
}

void ListView::SetSelectedItem(std::shared_ptr<SearchedItem> entry) {
  if (!tableRendered_) return;
  selected_ = std::move(entry);
  ScrollSelectedIntoView();
}

// The application chose the row (a save, a search, a sort, a delete): the user is shown where it is. The rows
// to draw follow at once, from the list's own reckoning of its height; the page then scrolls by its measure.
void ListView::ScrollSelectedIntoView() {
  if (!selected_) return;
  const auto& results = Context().Folder()->SearchedList().Results();
  const auto found = std::find(results.begin(), results.end(), selected_);
  if (found == results.end()) return;
  const double top = static_cast<double>(found - results.begin()) * kRowHeight;
  // A row at the top of the view is in view: the first row after a search or a sort, which costs nothing
  // more.
  if (top == scrollTop_) return;
  const double lowest = top + 2 * kRowHeight - clientHeight_;
  scrollTop_ = std::min(std::max(scrollTop_, lowest), top);
  ++scrollIntoViewRequest_;
  scrollIntoViewTop_ = top;
}

std::string ListView::ScrollIntoViewText() const {
  const auto pixels = [](double value) { return std::to_string(static_cast<long long>(value)); };
  return std::to_string(scrollIntoViewRequest_) + " " + pixels(scrollIntoViewTop_) + " " +
         pixels(scrollIntoViewTop_ + kRowHeight);
}

// The details edit an item that is in no row yet: a marked row beside them would claim another item.
bool ListView::ShowsNewItem() const { return Vm() && Vm()->DetailsVm().Mode() == EditMode::New; }

QCoro::Task<> ListView::SearchClick(std::string text) {
  searchDebounce_.stop();
  const std::string& keywords = Context().Folder()->SearchedList().SearchCriteria().Keywords;
  LogInfo("Search: keywords " + std::string(keywords == text ? "equal" : "differ from") + " the field: '" +
          keywords + "' / '" + text + "'");
  ++scrollGeneration_;
  scrollTop_ = 0;
  co_await App().DoSearchClick();
}

QCoro::Task<> ListView::SearchCancelClick() {
  searchDebounce_.stop();
  ++scrollGeneration_;
  scrollTop_ = 0;
  co_await App().DoSearchCancelClick();
}

QCoro::Task<> ListView::SortByClick(SortBy sortBy) {
  ++scrollGeneration_;
  scrollTop_ = 0;
  co_await App().DoSortClick(sortBy);
}

void ListView::RowClickEvent(const std::shared_ptr<SearchedItem>& entry) {
  LogInfo("Row clicked");
  selected_ = entry;
  SelectedValueChanged(entry ? entry->ResourceItem() : nullptr);
}

void ListView::SelectedValueChanged(const std::shared_ptr<Client::ResourceItem>& item) {
  LogInfo("Selected item changed");
  auto& details = Vm()->DetailsVm();
  if (details.DataModel() == item) {
    // The item being edited keeps its editor with Save and Cancel: a bare switch to View would show the
    // unsaved values as if they were stored.
    LogInfo("The item is shown already");
    details.StateChangedCascade();
    return;
  }
  LogInfo("Showing the selected item");
  details.DataModelSet(item, EditMode::View);
}

std::string ListView::SelectedRowClassFunc(const SearchedItem& entry, int rowNumber) {
  LogInfo("Row class of row " + std::to_string(rowNumber));
  if (!selected_ || selected_.get() != &entry || ShowsNewItem()) return "";
  selectedRowNumber_ = rowNumber;
  LogInfo("Selected row " + std::to_string(rowNumber));
  return kSelectedRowClass;
}

void ListView::TestClick() {
  LogInfo("Test click");
  LogInfo("Selected: " + SelectedItemResourceName());
}

void ListView::OnTableScrolled(double scrollTop, double clientHeight) {
  if (std::isfinite(scrollTop) && scrollTop >= 0) scrollTop_ = scrollTop;
  if (std::isfinite(clientHeight) && clientHeight > 0) clientHeight_ = std::min(clientHeight, 20000.0);
}

ViewNode ListView::Render(RenderContext& context) {
  const auto& list = Context().Folder()->SearchedList();
  if (!tableRendered_ && !selected_ && Vm()) {
    // A list drawn again after another page (or first drawn after a reload) marks the item that the details
    // show, which was chosen while no list was there to mark it.
    if (const auto& shown = Vm()->DetailsVm().DataModel()) {
      const auto& results = list.Results();
      const auto found = std::find_if(results.begin(), results.end(),
                                      [&](const auto& entry) { return entry->ResourceItem() == shown; });
      if (found != results.end()) {
        selected_ = *found;
        ScrollSelectedIntoView();
      }
    }
  }
  tableRendered_ = true;
  return ViewNode("div")
      .Class("item-list")
      .Style("height: 100%; display: flex; flex-direction: column;")
      .Child(ViewNode("VSheet")
                 .Prop("elevation", 0)
                 .Prop("height", "100%")
                 .Class("item-list-surface")
                 .Style("display: flex; flex-direction: column; min-height: 0;")
                 .Child(RenderToolRow())
                 .Child(RenderTable(context, list.Results())));
}

ViewNode ListView::RenderToolRow() {
  auto& list = Context().Folder()->SearchedList();
  auto& criteria = list.SearchCriteria();
  const auto current = criteria.SortBy;
  const std::string& searchError = Vm() ? Vm()->SearchErrorMessage() : std::string();

  ViewNode search("VTextField");
  search.TestId("search")
      .Class("item-search")
      .Prop("variant", "outlined")
      .Prop("density", "compact")
      .Prop("placeholder", "Search name, user name, notes")
      .Prop("prependInnerIcon", "mdi-magnify")
      .Prop("clearable", true)
      .Prop("persistentClear", true)
      .Prop("hideDetails", "auto")
      .Prop("errorMessages",
            searchError.empty() ? ViewNode::Value::array() : ViewNode::Value::array({searchError}))
      .Bind("modelValue", criteria.Keywords,
            [this](const ViewNode::Value& value) {
              auto& keywords = Context().Folder()->SearchedList().SearchCriteria().Keywords;
              keywords = value.is_string() ? value.get<std::string>() : std::string();
              searchDebounce_.start();
            })
      .On("click:clear", [this]() -> QCoro::Task<> {
        Context().Folder()->SearchedList().SearchCriteria().Keywords.clear();
        co_await SearchCancelClick();
      });

  std::vector<ViewNode> items;
  for (int key = 0; key <= 5; ++key) {
    if (key > 0) items.push_back(ViewNode("VDivider"));
    const auto sortBy = static_cast<SortBy>(key);
    items.push_back(ViewNode("VListItem")
                        .TestId("sort-" + std::to_string(key))
                        .Prop("prependIcon", key % 2 == 0
                                                 ? ApplicationService::GetSortIcon(SortBy::ResourceNameAsc)
                                                 : ApplicationService::GetSortIcon(SortBy::ResourceNameDesc))
                        .Prop("title", ApplicationService::GetSortText(sortBy))
                        .Prop("active", sortBy == current)
                        .On("click", [this, sortBy]() { return SortByClick(sortBy); }));
  }
  ViewNode activator("VBtn");
  activator.TestId("sort-menu")
      .Prop("size", "small")
      .Prop("variant", "text")
      .Prop("prependIcon", ApplicationService::GetSortIcon(current))
      .Child(ApplicationService::GetSortText(current));
  ViewNode menu("VMenu");
  menu.Class("sort-menu")
      .Prop("location", "bottom end")
      .Slot("activator", {std::move(activator)})
      .Child(ViewNode("VList").Prop("density", "compact").Children(std::move(items)));

  return ViewNode("div")
      .Class("item-tools")
      .Style("display: flex; align-items: center; gap: 8px; padding: 8px 8px 4px 8px;")
      .Child(ViewNode("div").Style("flex: 1 1 auto;").Child(std::move(search)))
      .Child(ViewNode("div").Class("item-sort").Style("flex: 0 0 auto;").Child(std::move(menu)));
}

ViewNode ListView::RenderRow(RenderContext& context, const std::shared_ptr<SearchedItem>& entry,
                             int rowNumber) {
  std::string rowClass = SelectedRowClassFunc(*entry, rowNumber);
  // By the item rather than by its place in the list: a row that stays in view keeps its drawn tree.
  const void* item = entry->ResourceItem() ? static_cast<const void*>(entry->ResourceItem().get())
                                           : static_cast<const void*>(entry.get());
  return context.Child<ItemRow>("row-" + std::to_string(reinterpret_cast<std::uintptr_t>(item)),
                                [this, &entry, &rowClass](ItemRow& row) {
                                  row.Entry = entry;
                                  row.RowClass = std::move(rowClass);
                                  row.Clicked = [this](const std::shared_ptr<SearchedItem>& clicked) {
                                    RowClickEvent(clicked);
                                    StateChanged();
                                  };
                                });
}

ViewNode ListView::RenderTable(RenderContext& context,
                               const std::vector<std::shared_ptr<SearchedItem>>& rows) {
  const size_t count = rows.size();
  const auto visibleRows = static_cast<size_t>(std::ceil(clientHeight_ / kRowHeight));
  const size_t overscan = kOverscanRows;
  // Within the list before the conversion: the page may say any finite position.
  size_t first = static_cast<size_t>(std::min(scrollTop_ / kRowHeight, static_cast<double>(count)));
  first = first > overscan ? first - overscan : 0;
  first = std::min(first, count > visibleRows ? count - visibleRows : 0);
  const size_t end = std::min(count, first + visibleRows + 2 * overscan);
  firstDrawn_ = first;
  endDrawn_ = end;

  ViewNode header("tr");
  const char* headers[] = {"",          ViewTexts::kTypeLabel,  ViewTexts::kNameLabel,
                           "User name", ViewTexts::kNotesLabel, "Created"};
  for (const char* text : headers) header.Child(ViewNode("th").Class(kHeaderClass).Child(std::string(text)));

  ViewNode body("tbody");
  if (first > 0) {
    body.Child(ViewNode("tr").Key("above").Style("height: " + std::to_string(first * kRowHeight) + "px;"));
  }
  for (size_t i = first; i < end; ++i) body.Child(RenderRow(context, rows[i], static_cast<int>(i)));
  if (end < count) {
    body.Child(
        ViewNode("tr").Key("below").Style("height: " + std::to_string((count - end) * kRowHeight) + "px;"));
  }

  ViewNode table("table");
  table.Class("item-table text-body-2")
      .Child(ViewNode("thead").Child(std::move(header)))
      .Child(std::move(body));

  ViewNode scroller("div");
  // Focusable, so that the keys keep scrolling the list after the row that was clicked has scrolled away
  // and left the page. A new result list starts at its top in the same scroll area, so that the page patches
  // the rows instead of building the whole table again.
  scroller.TestId("item-list-scroll")
      .Prop("data-scroll-reset", scrollGeneration_)
      .Prop("data-scroll-into-view", ScrollIntoViewText())
      .Prop("tabindex", 0)
      .Class("item-list-scroll")
      .Style("flex: 1 1 auto; min-height: 0; overflow-x: hidden; overflow-y: auto;")
      .On("scroll",
          [this](const ViewNode::Value& value) {
            if (!value.is_object()) return;
            OnTableScrolled(value.value("scrollTop", scrollTop_), value.value("clientHeight", clientHeight_));
          })
      .Child(std::move(table));

  ViewNode footer("div");
  footer.Class("item-list-footer")
      .Style(
          "display: flex; justify-content: space-between; align-items: center; padding: 4px 12px; "
          "border-top: thin solid rgba(var(--v-border-color), var(--v-border-opacity));")
      .Child(ViewNode("VSheet")
                 .Prop("elevation", 0)
                 .Class("text-caption text-medium-emphasis")
                 .Prop("dataLabel", "Folder")
                 .Child(std::string("Items in this folder")))
      .Child(
          ViewNode("VSheet")
              .Prop("elevation", 0)
              .Prop("dataLabel", "Count")
              .Child(
                  ViewNode("span").TestId("record-count").Class("text-body-2").Child(RecordCountString())));

  return ViewNode("div")
      .Style("display: flex; flex-direction: column; flex: 1 1 auto; min-height: 0;")
      .Child(std::move(scroller))
      .Child(std::move(footer));
}

}  // namespace Tavri::App::PasswordManager::Components
