#pragma once

#include <memory>

#include "vault/SearchedItem.h"

namespace Tavri::App::PasswordManager::Components {

// What the application service asks of the item list's component: which entry to mark as selected. The
// component lives with the main screen's views, above this layer.
class IItemListView {
 public:
  virtual ~IItemListView() = default;
  // Before the list has been drawn the call changes nothing.
  virtual void SetSelectedItem(std::shared_ptr<Client::SearchedItem> entry) = 0;
};

}  // namespace Tavri::App::PasswordManager::Components
