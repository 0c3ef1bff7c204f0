#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <map>

namespace Tavri::App::PasswordManager::Components {

// True when no array or object in the JSON text lies deeper than maxDepth, counted on the raw text (strings
// skipped) so that a hostile value is refused before any parser or copy recurses through it.
bool JsonNestingWithin(QStringView text, int maxDepth);

// Overwrites the text's characters: texts from and to the page may hold secrets.
void WipeText(QString& text);

// Reassembles an event that the page sends in pieces because its text is larger than one bridge message may
// be. The first piece states the whole's length, so that a whole beyond the cap is refused before anything
// is held; pieces come in order, each transfer for one handler. Anything else (a gap, an overlap, a changed
// handler or length, an empty or oversized piece) drops the transfer. A transfer that starts while the most
// are open drops the oldest one: a hostile page cannot make the application hold more than a few caps of
// text, and transfers that it left unfinished never keep the user's own from starting.
class EventPieces {
 public:
  static constexpr qsizetype MaxPieceSize = 1 << 20;
  // Room for the largest text a user may type into an item and for ten picked files of the largest size
  // an attachment may have, as base64.
  static constexpr qsizetype MaxTotalSize = 32 << 20;
  static constexpr int MaxOpenTransfers = 2;

  // TooLarge: the stated whole is beyond the cap; Refused: anything else wrong.
  enum class Outcome { Refused, TooLarge, Incomplete, Complete };
  struct Result {
    Outcome outcome = Outcome::Refused;
    // The whole event's text, once Complete.
    QString text;
  };

  // The piece that starts at offset of a whole of total characters.
  Result Add(int handlerId, int transferId, qsizetype offset, qsizetype total, const QString& piece);
  // A page that loads again starts its transfers anew.
  void Clear();
  std::size_t OpenTransfers() const { return open_.size(); }

 private:
  struct Transfer {
    int handlerId = 0;
    qsizetype total = 0;
    QString text;
    // Which transfer started first.
    std::uint64_t started = 0;
  };

  // Ends the transfer, wiping what it held.
  Result Drop(int transferId, Outcome outcome);
  Outcome CheckStart(qsizetype total) const;
  void DropOldest();

  std::map<int, Transfer> open_;
  std::uint64_t nextStart_ = 0;
};

}  // namespace Tavri::App::PasswordManager::Components
