#pragma once

#include <memory>
#include <string>

#include "app/runtime/ViewModelBase.h"
#include "app/viewmodels/DetailsVm.h"
#include "app/viewmodels/IItemListView.h"

namespace Tavri::App::PasswordManager::Components {

// The item list's view model; it holds no items (the open folder's list does), only the shared details.
class ListVm : public ViewModelBase {
 public:
  explicit ListVm(std::shared_ptr<Components::DetailsVm> details = nullptr)
      : detailsVm_(std::move(details)) {}

  Components::DetailsVm& DetailsVm() { return *detailsVm_; }
  const std::shared_ptr<Components::DetailsVm>& SharedDetailsVm() const { return detailsVm_; }
  void SetDetailsVm(std::shared_ptr<Components::DetailsVm> details) { detailsVm_ = std::move(details); }

  // The view as the item list; none without a view. A view of another kind is a programming fault.
  IItemListView* ListView() const;

  // Why the last search kept the list as it was (an invalid pattern); empty after a search that ran.
  const std::string& SearchErrorMessage() const { return searchErrorMessage_; }
  void SetSearchErrorMessage(std::string message) { searchErrorMessage_ = std::move(message); }

 private:
  std::shared_ptr<Components::DetailsVm> detailsVm_;
  std::string searchErrorMessage_;
};

}  // namespace Tavri::App::PasswordManager::Components
