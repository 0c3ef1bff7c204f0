#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tavri::App::PasswordManager::Client {

class ResourceInfo;

// Where the item list finds the texts that it searches (user name, notes, name) of every item, with one row
// per item in the list's order. The texts of all rows lie one after another in one block, in the rows'
// order, so that a keystroke's search reads them as one stream instead of waiting for each item's record
// and strings scattered in memory (in a large folder, most of a search for a common letter); a folder of
// 10,000 items gives a few megabytes for it. Every text in the block is valid UTF-8: a record's text that is
// not is kept as it reads once decoded, as the page shows it, so that the matcher need not check the texts
// again at every search.
//
// The rows say which record and revision they were made from; the list compares them with its items when
// any record may have changed, and makes a row afresh before reading it once its record has changed.
class SearchIndex {
 public:
  struct Row {
    // Null for a list entry without an item, which is never searched.
    const ResourceInfo* info = nullptr;
    uint64_t revision = 0;
    // The row's texts lie one after another from offset in the block.
    size_t offset = 0;
    uint32_t usernameLength = 0;
    uint32_t notesLength = 0;
    uint32_t nameLength = 0;
    // The list's own marks: the search that last found no match in the texts (a later search for a longer
    // plain text need not look again), and whether the entry holds a link that a search set.
    bool linked = false;
    uint64_t missedSearch = 0;
  };

  size_t Size() const { return rows_.size(); }
  Row& operator[](size_t at) { return rows_[at]; }
  const Row& operator[](size_t at) const { return rows_[at]; }
  // Makes room for this many rows.
  void Reserve(size_t rows);

  void Append(const ResourceInfo* info);
  // Makes the row from the item's record as it is now; the row's marks start afresh.
  void Refresh(size_t at, const ResourceInfo* info);
  void Erase(size_t at);
  void Clear();
  // True when the row was made from this record at its current revision.
  static bool IsCurrent(const Row& row, const ResourceInfo* info);

  std::string_view Username(const Row& row) const { return Text(row.offset, row.usernameLength); }
  std::string_view Notes(const Row& row) const {
    return Text(row.offset + row.usernameLength, row.notesLength);
  }
  std::string_view Name(const Row& row) const {
    return Text(row.offset + row.usernameLength + row.notesLength, row.nameLength);
  }

  static bool IsValidUtf8(std::string_view text);

 private:
  std::string_view Text(size_t offset, uint32_t length) const { return {texts_.data() + offset, length}; }
  Row Make(const ResourceInfo* info);
  // Appends the text to texts_ as valid UTF-8; returns its length there.
  uint32_t Store(std::string_view text);
  // Copies the live texts into a new block once most of the block is texts of earlier revisions.
  void CompactIfWasteful();

  // Every row's texts, and those of rows made afresh or erased since the last compaction.
  std::string texts_;
  std::vector<Row> rows_;
  // Bytes of texts_ that no row uses any more.
  size_t unused_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Client
