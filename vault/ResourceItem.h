#pragma once

#include <memory>

#include "vault/ResourceInfo.h"
#include "vault/SearchTexts.h"

namespace Tavri::App::PasswordManager::Client {

class SearchedItem;

// An entry of a folder's item list.
class ResourceItem {
 public:
  const std::shared_ptr<Client::ResourceInfo>& ResourceInfo() const { return info_; }
  void SetResourceInfo(std::shared_ptr<Client::ResourceInfo> info) {
    info_ = std::move(info);
    Client::ResourceInfo::CountEdit();
  }

  // The entry's place in the result list as the last search left it; none when it did not match. The result
  // list owns its entries, so this link does not keep one alive.
  std::shared_ptr<Client::SearchedItem> SearchedItem() const { return searchedItem_.lock(); }
  void SetSearchedItem(const std::shared_ptr<Client::SearchedItem>& item) { searchedItem_ = item; }

  // A new item for the user to fill in: a fresh info whose secret is present and empty.
  std::shared_ptr<Client::ResourceInfo> PrepareObjects();

 private:
  friend class SearchedList;

  std::shared_ptr<Client::ResourceInfo> info_;
  std::weak_ptr<Client::SearchedItem> searchedItem_;
  // The list's reading of the item; the list keeps it up to date.
  mutable std::unique_ptr<SearchTexts> searchTexts_;
  // Set on the entry registered under an id: the first result entry with that id, so that a save, a delete
  // or a step to the neighbour finds it without walking the result list.
  Client::SearchedItem* listed_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Client
