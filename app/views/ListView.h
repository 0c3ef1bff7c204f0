#pragma once

#include <memory>
#include <string>

#include <QTimer>

#include "app/runtime/VorkelComponent.h"
#include "app/viewmodels/IItemListView.h"
#include "app/viewmodels/ListVm.h"
#include "vault/SearchCriteria.h"
#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Components {

class MainScreenView;

// The item list: a search field, a sort menu and the open folder's result list as a table. It draws only
// the rows in view (and a few around them), so that a folder of many thousand items stays as quick as a small
// one; the rows above and below are stand-ins of the right height.
class ListView : public VorkelComponent<MainScreenView>, public IItemListView {
 public:
  static constexpr int kRowHeight = 36;
  // Rows drawn beyond the visible ones on each side, so that a quick scroll shows rows at once.
  static constexpr int kOverscanRows = 10;
  static constexpr int kSearchDebounceMs = 300;

  ListView();

  ListVm* Vm() const;
  // One item: the text for one; otherwise the number and the text for several.
  static std::string RecordCountText(size_t count);
  std::string RecordCountString() const;
  std::string SelectedItemResourceName() const;

  void SetSelectedItem(std::shared_ptr<Client::SearchedItem> entry) override;
  void StateChangedCascade() override { StateChanged(); }
  std::string ClassName() const override { return "ListView"; }

  QCoro::Task<> SearchClick(std::string text);
  QCoro::Task<> SearchCancelClick();
  QCoro::Task<> SortByClick(Client::SortBy sortBy);
  void RowClickEvent(const std::shared_ptr<Client::SearchedItem>& entry);
  void SelectedValueChanged(const std::shared_ptr<Client::ResourceItem>& item);
  std::string SelectedRowClassFunc(const Client::SearchedItem& entry, int rowNumber);
  void TestClick();

  // The rows drawn by the last render: [first, end).
  size_t FirstDrawnRow() const { return firstDrawn_; }
  size_t EndDrawnRow() const { return endDrawn_; }
  // The page scrolled the table: where to and how tall the visible part is, in pixels.
  void OnTableScrolled(double scrollTop, double clientHeight);
  // What the page is asked to bring into view: "<request> <top> <bottom>", the selected row's band in pixels
  // from the first row; a new request number asks again. Request 0 asks nothing.
  std::string ScrollIntoViewText() const;

  ViewNode Render(RenderContext& context) override;

 private:
  ViewNode RenderToolRow();
  ViewNode RenderTable(RenderContext& context,
                       const std::vector<std::shared_ptr<Client::SearchedItem>>& rows);
  ViewNode RenderRow(RenderContext& context, const std::shared_ptr<Client::SearchedItem>& entry,
                     int rowNumber);
  void ScrollSelectedIntoView();
  bool ShowsNewItem() const;

  bool tableRendered_ = false;
  std::shared_ptr<Client::SearchedItem> selected_;
  int selectedRowNumber_ = -1;
  double scrollTop_ = 0;
  double clientHeight_ = 900;
  // Bumped when a new result list is shown, which scrolls the table back to its top.
  int scrollGeneration_ = 0;
  int scrollIntoViewRequest_ = 0;
  double scrollIntoViewTop_ = 0;
  size_t firstDrawn_ = 0;
  size_t endDrawn_ = 0;
  QTimer searchDebounce_;
};

}  // namespace Tavri::App::PasswordManager::Components
