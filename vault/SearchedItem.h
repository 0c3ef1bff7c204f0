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

  const std::optional<TextMatches>& NameMatches() const { return matches_ ? matches_->name : kNone; }
  void SetNameMatches(std::optional<TextMatches> matches) { Set(&Matches::name, std::move(matches)); }
  const std::optional<TextMatches>& UsernameMatches() const { return matches_ ? matches_->username : kNone; }
  void SetUsernameMatches(std::optional<TextMatches> matches) { Set(&Matches::username, std::move(matches)); }
  const std::optional<TextMatches>& NotesMatches() const { return matches_ ? matches_->notes : kNone; }
  void SetNotesMatches(std::optional<TextMatches> matches) { Set(&Matches::notes, std::move(matches)); }

  // Hand the collections over, so that a search can refill them without allocating.
  std::optional<TextMatches> TakeNameMatches() { return Take(&Matches::name); }
  std::optional<TextMatches> TakeUsernameMatches() { return Take(&Matches::username); }
  std::optional<TextMatches> TakeNotesMatches() { return Take(&Matches::notes); }

  bool IsMatch() const;

 private:
  struct Matches {
    std::optional<TextMatches> name;
    std::optional<TextMatches> username;
    std::optional<TextMatches> notes;
  };
  static inline const std::optional<TextMatches> kNone;

  void Set(std::optional<TextMatches> Matches::*field, std::optional<TextMatches> matches) {
    if (!matches_) {
      if (!matches) return;
      matches_ = std::make_unique<Matches>();
    }
    (*matches_).*field = std::move(matches);
  }
  std::optional<TextMatches> Take(std::optional<TextMatches> Matches::*field) {
    return matches_ ? std::exchange((*matches_).*field, std::nullopt) : std::nullopt;
  }

  std::shared_ptr<Client::ResourceItem> item_;
  // Made with the first matches: a folder opens with an entry for every item and none of them has matches
  // until a search, so that the three collections would be most of an entry's size.
  std::unique_ptr<Matches> matches_;
};

}  // namespace Tavri::App::PasswordManager::Client
