#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/crypto/SharedUtils.h"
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

  // Why the entry cannot be shown; the vault itself never sets it.
  const std::optional<std::string>& ErrorText() const { return errorText_; }
  void SetErrorText(std::optional<std::string> text) { errorText_ = std::move(text); }
  // ErrorText when it is not blank; otherwise empty when the entry holds an item, else a text saying that it
  // holds none.
  std::string GetError() const;

  // The creation time as stored, in UTC and unconverted: its time when its date is today's local date, its
  // weekday and time when it falls in the current Sunday-to-Saturday week, else its date. Empty when the item
  // has none. The overload with "now" lets callers fix the local date and time that count as now.
  std::string CreatedString() const;
  std::string CreatedString(Vorkel::Common::Utils::DateTime localNow) const;

 private:
  friend class SearchedList;

  std::shared_ptr<Client::ResourceInfo> info_;
  std::weak_ptr<Client::SearchedItem> searchedItem_;
  std::optional<std::string> errorText_;
  // The list's reading of the item; the list keeps it up to date.
  mutable std::unique_ptr<SearchTexts> searchTexts_;
  // Set on the entry registered under an id: the first result entry with that id, so that a save, a delete
  // or a step to the neighbour finds it without walking the result list.
  Client::SearchedItem* listed_ = nullptr;
};

}  // namespace Tavri::App::PasswordManager::Client
