#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Tavri::App::PasswordManager::Client {

class ResourceItem;

// Where the search pattern matched in one field, in UTF-16 code units as the page counts them.
struct TextMatch {
  qsizetype Start = 0;
  qsizetype Length = 0;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};
using TextMatches = std::vector<TextMatch>;

// An entry of the result list, with where the pattern matched.
class SearchedItem {
 public:
  explicit SearchedItem(std::shared_ptr<Client::ResourceItem> item) : item_(std::move(item)) {}

  const std::shared_ptr<Client::ResourceItem>& ResourceItem() const { return item_; }

  const std::optional<TextMatches>& NameMatches() const { return nameMatches_; }
  void SetNameMatches(std::optional<TextMatches> matches) { nameMatches_ = std::move(matches); }
  const std::optional<TextMatches>& UsernameMatches() const { return usernameMatches_; }
  void SetUsernameMatches(std::optional<TextMatches> matches) { usernameMatches_ = std::move(matches); }
  const std::optional<TextMatches>& NotesMatches() const { return notesMatches_; }
  void SetNotesMatches(std::optional<TextMatches> matches) { notesMatches_ = std::move(matches); }

  // Hand the collections over, so that a search can refill them without allocating.
  std::optional<TextMatches> TakeNameMatches() { return std::exchange(nameMatches_, std::nullopt); }
  std::optional<TextMatches> TakeUsernameMatches() { return std::exchange(usernameMatches_, std::nullopt); }
  std::optional<TextMatches> TakeNotesMatches() { return std::exchange(notesMatches_, std::nullopt); }

  bool IsMatch() const;

 private:
  std::shared_ptr<Client::ResourceItem> item_;
  std::optional<TextMatches> nameMatches_;
  std::optional<TextMatches> usernameMatches_;
  std::optional<TextMatches> notesMatches_;
};

}  // namespace Tavri::App::PasswordManager::Client
