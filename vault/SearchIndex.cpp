/*
 * Copies the searchable texts of list entries into one string and keeps a row of offset and
 * lengths for each entry. Append and Refresh both go through Make, which adds user name, notes and
 * name at the end in the order that the accessors count on. Replaced and erased texts stay behind
 * as unused bytes until compaction moves the live ones together, so a view taken earlier must not
 * be used after a change.
 */
#include "vault/SearchIndex.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <limits>
#include <stdexcept>

#include "vault/ResourceInfo.h"

namespace Tavri::App::PasswordManager::Client {

namespace {

// What PCRE2 accepts as UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidSequence(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // The table is indexed by length and holds the smallest code that needs so many bytes. C0 80
  // decodes to 0, below 0x80, so it is an overlong form.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  at += length;
  return true;
}

}  // namespace

bool SearchIndex::IsValidUtf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    // Most texts are mostly ASCII: eight bytes at a time while they are.
    while (text.size() - at >= 8) {
      uint64_t block;
      std::memcpy(&block, text.data() + at, sizeof block);
      // A set top bit in one of the eight bytes means that the block is not pure ASCII; the code
      // below then steps through it.
      if (block & 0x8080808080808080ULL) break;
      at += 8;
    }
    if (at >= text.size()) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
    } else if (!IsValidSequence(text, at)) {
      return false;
    }
  }
  return true;
}

uint32_t SearchIndex::Store(std::string_view text) {
  if (IsValidUtf8(text)) {
    texts_.append(text);
    return static_cast<uint32_t>(text.size());
  }
  // Decoding replaces every invalid sequence, so the result is valid UTF-8.
  const QByteArray repaired = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
  // Repair can lengthen a text, since one bad byte becomes a three-byte replacement character, so
  // the check in Make does not cover this size.
  if (static_cast<size_t>(repaired.size()) > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("The text is too long.");
  }
  texts_.append(repaired.data(), static_cast<size_t>(repaired.size()));
  return static_cast<uint32_t>(repaired.size());
}

SearchIndex::Row SearchIndex::Make(const ResourceInfo* info) {
  Row row;
  row.info = info;
  if (!info) return row;
  row.revision = info->Revision();
  const std::string& username = info->Username();
  const std::string& notes = info->Notes();
  const std::string& name = info->Name();
  constexpr size_t kLongest = std::numeric_limits<uint32_t>::max();
  // All three are checked before the first is stored, so a text that is too long leaves the block
  // as it was.
  if (username.size() > kLongest || notes.size() > kLongest || name.size() > kLongest) {
    throw std::length_error("The text is too long.");
  }
  row.offset = texts_.size();
  row.usernameLength = Store(username);
  row.notesLength = Store(notes);
  row.nameLength = Store(name);
  return row;
}

void SearchIndex::Reserve(size_t rows) { rows_.reserve(rows); }

void SearchIndex::Append(const ResourceInfo* info) { rows_.push_back(Make(info)); }

void SearchIndex::Refresh(size_t at, const ResourceInfo* info) {
  auto& row = rows_[at];
  unused_ += row.usernameLength + row.notesLength + row.nameLength;
  const bool linked = row.linked;
  row = Make(info);
  // The link mark outlives the refresh, while missedSearch goes back to 0 because the new texts
  // have not been searched.
  row.linked = linked;
  CompactIfWasteful();
}

void SearchIndex::Erase(size_t at) {
  const auto& row = rows_[at];
  unused_ += row.usernameLength + row.notesLength + row.nameLength;
  rows_.erase(rows_.begin() + static_cast<ptrdiff_t>(at));
  CompactIfWasteful();
}

void SearchIndex::Clear() {
  texts_.clear();
  rows_.clear();
  unused_ = 0;
}

bool SearchIndex::IsCurrent(const Row& row, const ResourceInfo* info) {
  return row.info == info && (!info || row.revision == info->Revision());
}

void SearchIndex::CompactIfWasteful() {
  // In a block of 10,000 bytes, 4,096 unused ones are still under half, so copying waits until
  // 5,000 are.
  if (unused_ < 4096 || unused_ < texts_.size() / 2) return;
  std::string live;
  live.reserve(texts_.size() - unused_);
  for (auto& row : rows_) {
    const size_t length = row.usernameLength + row.notesLength + row.nameLength;
    const size_t offset = live.size();
    // Going by rows puts a refreshed row's texts, which were added at the end, back in list order.
    live.append(texts_, row.offset, length);
    row.offset = offset;
  }
  texts_ = std::move(live);
  unused_ = 0;
}

}  // namespace Tavri::App::PasswordManager::Client
