/*
 * Joins the pieces of a large event into one text, keeping the unfinished ones in open_ by
 * transfer id. Add opens a transfer once CheckStart agrees, tests each piece against what has
 * arrived so far, and moves the text out when the stated length is reached. Transfers that end
 * early go through Drop or Clear, which wipe the text before it is freed. The nesting check is
 * independent of this and keeps no state.
 */
#include "app/runtime/EventPieces.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace Tavri::App::PasswordManager::Components {

bool JsonNestingWithin(QStringView text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const QChar character : text) {
    const char16_t code = character.unicode();
    if (inString) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string and "\\" does not escape the quote behind it.
      if (escaped) {
        escaped = false;
      } else if (code == u'\\') {
        escaped = true;
      } else if (code == u'"') {
        inString = false;
      }
      continue;
    }
    if (code == u'"') {
      inString = true;
    } else if (code == u'[' || code == u'{') {
      // With maxDepth 2, "[[1]]" reaches 2 and passes, while "[[[1]]]" stops at its third bracket.
      // Only depth is judged: true does not mean that the text is valid JSON.
      if (++depth > maxDepth) return false;
    } else if (code == u']' || code == u'}') {
      --depth;
    }
  }
  return true;
}

void WipeText(QString& text) {
  // Unlike a plain memset, this is not optimised away when the text is freed right after. data()
  // detaches a shared QString first, so the caller must hold the only reference.
  OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

void EventPieces::Clear() {
  for (auto& [id, transfer] : open_) WipeText(transfer.text);
  open_.clear();
}

EventPieces::Result EventPieces::Drop(int transferId, Outcome outcome) {
  if (const auto found = open_.find(transferId); found != open_.end()) {
    WipeText(found->second.text);
    open_.erase(found);
  }
  return Result{outcome, QString()};
}

// Incomplete means here that the transfer may start. A total of 1048576 is Refused and 1048577 may
// start; a negative total is Refused by the same first test.
EventPieces::Outcome EventPieces::CheckStart(qsizetype total) const {
  if (total <= MaxPieceSize) {
    // An event that fits one message goes as one.
    return Outcome::Refused;
  }
  return total > MaxTotalSize ? Outcome::TooLarge : Outcome::Incomplete;
}

void EventPieces::DropOldest() {
  const auto oldest = std::min_element(open_.begin(), open_.end(), [](const auto& a, const auto& b) {
    return a.second.started < b.second.started;
  });
  if (oldest != open_.end()) {
    Drop(oldest->first, Outcome::Refused);
  }
}

EventPieces::Result EventPieces::Add(int handlerId, int transferId, qsizetype offset, qsizetype total,
                                     const QString& piece) {
  if (piece.isEmpty() || piece.size() > MaxPieceSize) {
    return Drop(transferId, Outcome::Refused);
  }
  auto found = open_.find(transferId);
  if (found != open_.end() && offset == 0) {
    return Drop(transferId, Outcome::Refused);
  }
  if (found == open_.end()) {
    const Outcome start = offset == 0 ? CheckStart(total) : Outcome::Refused;
    if (start != Outcome::Incomplete) {
      return Result{start, QString()};
    }
    // Room is made only after the start was accepted, so a refused first piece never costs an open
    // transfer its place.
    while (static_cast<int>(open_.size()) >= MaxOpenTransfers) {
      DropOldest();
    }
    found = open_.emplace(transferId, Transfer{handlerId, total, QString(), nextStart_++}).first;
    // With the whole length reserved, appending does not reallocate and leaves no partial text
    // behind in a freed buffer.
    found->second.text.reserve(total);
  }
  Transfer& transfer = found->second;
  // The stored length must equal the offset, which catches gaps, overlaps and negative offsets.
  // The last test relies on that: its subtraction then starts from a valid offset.
  if (transfer.handlerId != handlerId || transfer.total != total || transfer.text.size() != offset ||
      piece.size() > total - offset) {
    return Drop(transferId, Outcome::Refused);
  }
  transfer.text += piece;
  if (transfer.text.size() < transfer.total) {
    return Result{Outcome::Incomplete, QString()};
  }
  // The text is moved out, so the erased entry has nothing left to wipe, and wiping the result is
  // up to the caller.
  Result complete{Outcome::Complete, std::move(transfer.text)};
  open_.erase(found);
  return complete;
}

}  // namespace Tavri::App::PasswordManager::Components
