#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Tavri::App::PasswordManager::Client {

class ResourceItem;

// Where the search pattern matched in one field, in UTF-16 code units as the page counts them. A searched
// text has at most 2^32 - 1 bytes (the search index refuses longer ones), so also at most as many units.
struct TextMatch {
  uint32_t Start = 0;
  uint32_t Length = 0;
  friend bool operator==(const TextMatch&, const TextMatch&) = default;
};
using TextMatches = std::vector<TextMatch>;

// The matches in one field of a result entry, read where the entry keeps them; equal to a collection that
// holds the same matches.
class TextMatchesView {
 public:
  explicit TextMatchesView(std::span<const TextMatch> matches) : matches_(matches) {}

  auto begin() const { return matches_.begin(); }
  auto end() const { return matches_.end(); }
  size_t size() const { return matches_.size(); }
  bool empty() const { return matches_.empty(); }
  const TextMatch& operator[](size_t at) const { return matches_[at]; }

  friend bool operator==(const TextMatchesView& a, const TextMatchesView& b) {
    return std::ranges::equal(a.matches_, b.matches_);
  }
  friend bool operator==(const TextMatchesView& a, const TextMatches& b) {
    return std::ranges::equal(a.matches_, b);
  }

 private:
  std::span<const TextMatch> matches_;
};

// An entry of the result list, with where the pattern matched.
class SearchedItem {
 public:
  explicit SearchedItem(std::shared_ptr<Client::ResourceItem> item) : item_(std::move(item)) {}

  const std::shared_ptr<Client::ResourceItem>& ResourceItem() const { return item_; }

  // None until a search has set the matches.
  std::optional<TextMatchesView> NameMatches() const { return Field(notesEnd_, matches_.size()); }
  std::optional<TextMatchesView> UsernameMatches() const { return Field(0, usernameEnd_); }
  std::optional<TextMatchesView> NotesMatches() const { return Field(usernameEnd_, notesEnd_); }

  // Sets the matches of all three fields, from one run of matches: the user name's, then the notes', then the
  // name's, the first two as long as given. Reuses the room of the earlier matches.
  template <class Iterator>
  void SetMatches(Iterator begin, Iterator end, size_t usernameCount, size_t notesCount) {
    matches_.assign(begin, end);
    usernameEnd_ = static_cast<uint32_t>(usernameCount);
    notesEnd_ = static_cast<uint32_t>(usernameCount + notesCount);
    hasMatches_ = true;
  }

  bool IsMatch() const;

 private:
  std::optional<TextMatchesView> Field(size_t begin, size_t end) const {
    if (!hasMatches_) return std::nullopt;
    return TextMatchesView(std::span<const TextMatch>(matches_).subspan(begin, end - begin));
  }

  std::shared_ptr<Client::ResourceItem> item_;
  // The three fields' matches one after another: a folder of many items keeps one collection per matching
  // entry instead of three and their holder.
  TextMatches matches_;
  uint32_t usernameEnd_ = 0;
  uint32_t notesEnd_ = 0;
  bool hasMatches_ = false;
};

}  // namespace Tavri::App::PasswordManager::Client
