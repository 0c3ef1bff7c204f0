/*
 * Checks the nesting counter with a table of texts, and the reassembly through whole sequences of
 * Add calls. The fixture forwards to one EventPieces object, which is new for each test, so
 * transfer ids can be reused between tests. Most sequences rest on the same trick: a piece that
 * would be the right continuation is sent again later, and its outcome tells whether the transfer
 * is still open.
 */
#include "app/runtime/EventPieces.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Components {
namespace {

using Outcome = EventPieces::Outcome;

TEST(JsonNestingTest, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    int maxDepth;
    bool within;
  };
  // The string cases show that brackets inside quotes do not count, even behind an escaped quote,
  // and that an escaped backslash lets the next quote close the string. In "]]]][[" the depth
  // falls to -4 and climbs back to -2, which is within 1. The last case is refused at its 17th
  // bracket.
  const std::vector<Case> cases = {
      {"1", 0, true},
      {"[]", 0, false},
      {"[[1]]", 2, true},
      {"[[[1]]]", 2, false},
      {R"({"a":{"b":[1]}})", 3, true},
      {R"({"a":{"b":[1]}})", 2, false},
      {R"("[[[[[[")", 0, true},
      {R"(["\"[[[[", 1])", 1, true},
      {R"(["\\", [[1]]])", 2, false},
      {"[1],[2],[3]", 1, true},
      {"]]]][[", 1, true},
      {std::string(200000, '[') + std::string(200000, ']'), 16, false},
  };
  for (const Case& c : cases) {
    // The message is cut to 40 characters, since one of the texts has 400000.
    EXPECT_EQ(JsonNestingWithin(QString::fromStdString(c.text), c.maxDepth), c.within)
        << c.text.substr(0, 40);
  }
}

class EventPiecesTest : public testing::Test {
 protected:
  // Three characters more than one message holds, so that a full first piece leaves exactly three
  // to send.
  static constexpr qsizetype Total = EventPieces::MaxPieceSize + 3;
  static QString Text(qsizetype length, char fill = 'x') { return QString(length, QLatin1Char(fill)); }
  EventPieces::Result Add(int handler, int transfer, qsizetype offset, qsizetype total,
                          const QString& piece) {
    return pieces_.Add(handler, transfer, offset, total, piece);
  }
  EventPieces pieces_;
};

TEST_F(EventPiecesTest, PiecesInOrderMakeTheWholeEvent) {
  const QString first = Text(EventPieces::MaxPieceSize, 'a');
  EXPECT_EQ(Add(7, 1, 0, Total, first).outcome, Outcome::Incomplete);
  EXPECT_EQ(Add(9, 2, 0, Total, first).outcome, Outcome::Incomplete) << "a second transfer interleaves";
  // The offset counts the characters already sent: "bc" starts at 1048576 and "d" at 1048578,
  // which fills the total of 1048579.
  EXPECT_EQ(Add(7, 1, first.size(), Total, "bc").outcome, Outcome::Incomplete);
  const EventPieces::Result whole = Add(7, 1, first.size() + 2, Total, "d");
  EXPECT_EQ(whole.outcome, Outcome::Complete);
  EXPECT_EQ(whole.text, first + "bcd");
  EXPECT_EQ(Add(9, 2, first.size(), Total, "xyz").text, first + "xyz");
  EXPECT_EQ(pieces_.OpenTransfers(), 0u);
}

TEST_F(EventPiecesTest, HostilePiecesDropTheirTransfer) {
  // Half a message is 524288 characters, which leaves 524291 of Total. The piece "past the stated
  // length" has 524292, still well under MaxPieceSize, so it is the stated total that refuses it
  // and not the piece limit.
  const qsizetype half = EventPieces::MaxPieceSize / 2;
  struct Step {
    int handler;
    qsizetype offset;
    qsizetype total;
    QString piece;
  };
  struct Case {
    std::string what;
    Step hostile;
  };
  // Each case follows a good first piece (handler 1, transfer 5, half a message of a whole of Total) with a
  // hostile one.
  const std::vector<Case> cases = {
      {"a gap", {1, half + 1, Total, "x"}},
      {"an overlap", {1, half - 1, Total, "x"}},
      {"a repeat of the first", {1, 0, Total, "x"}},
      {"another handler", {2, half, Total, "x"}},
      {"another length", {1, half, Total + 1, "x"}},
      {"an empty piece", {1, half, Total, ""}},
      {"an oversized piece", {1, half, Total, Text(EventPieces::MaxPieceSize + 1)}},
      {"past the stated length", {1, half, Total, Text(Total - half + 1)}},
      {"a negative offset", {1, -1, Total, "x"}},
  };
  for (const Case& c : cases) {
    // Each round opens transfer 5 afresh, which works only because the round before dropped it: an
    // open transfer refuses a second piece at offset 0.
    ASSERT_EQ(Add(1, 5, 0, Total, Text(half)).outcome, Outcome::Incomplete) << c.what;
    const Step& step = c.hostile;
    EXPECT_EQ(Add(step.handler, 5, step.offset, step.total, step.piece).outcome, Outcome::Refused) << c.what;
    EXPECT_EQ(pieces_.OpenTransfers(), 0u) << c.what;
    // This piece would have continued the good first one. With the transfer gone, its offset is
    // not 0 and it cannot start another.
    EXPECT_EQ(Add(1, 5, half, Total, "x").outcome, Outcome::Refused)
        << c.what << ": the rest finds nothing open";
  }
}

TEST_F(EventPiecesTest, TransfersThatCannotStartAreRefusedAndTooLargeOnesSaidSoAtOnce) {
  EXPECT_EQ(Add(1, 1, 1, Total, "x").outcome, Outcome::Refused) << "no first piece";
  EXPECT_EQ(Add(1, 1, 0, EventPieces::MaxPieceSize, "x").outcome, Outcome::Refused)
      << "what fits one message goes as one";
  EXPECT_EQ(Add(1, 1, 0, -3, "x").outcome, Outcome::Refused);
  EXPECT_EQ(Add(1, 1, 0, EventPieces::MaxTotalSize + 1, "x").outcome, Outcome::TooLarge);
  EXPECT_EQ(pieces_.OpenTransfers(), 0u) << "nothing is held of a whole beyond the cap";
  // Fills every open place, so that Clear has more than one transfer to forget.
  for (int transfer = 0; transfer < EventPieces::MaxOpenTransfers; ++transfer) {
    ASSERT_EQ(Add(1, 10 + transfer, 0, Total, "x").outcome, Outcome::Incomplete);
  }
  pieces_.Clear();
  EXPECT_EQ(pieces_.OpenTransfers(), 0u);
  // Transfer 10 held one character, so offset 1 would have been accepted had Clear left it open.
  EXPECT_EQ(Add(1, 10, 1, Total, "x").outcome, Outcome::Refused) << "a reloaded page starts anew";
}

TEST_F(EventPiecesTest, UnfinishedTransfersGiveWayToNewOnesOldestFirst) {
  // Transfers 1 and 2 are left unfinished, as a hostile page would.
  ASSERT_EQ(Add(1, 1, 0, Total, "a").outcome, Outcome::Incomplete);
  ASSERT_EQ(Add(1, 2, 0, Total, "b").outcome, Outcome::Incomplete);
  const QString rest = Text(EventPieces::MaxPieceSize);
  // The short piece goes first here: three characters, then a full message. A first piece need not
  // be full.
  const QString first = Text(Total - rest.size(), 'c');
  // Transfer 3 pushes out 1 and completes, which leaves 2 alone. Transfers 4 to 8 then find a free
  // place each, so 2 stays open through the whole loop.
  for (int transfer = 3; transfer < 3 + 3 * EventPieces::MaxOpenTransfers; ++transfer) {
    ASSERT_EQ(Add(2, transfer, 0, Total, first).outcome, Outcome::Incomplete) << transfer;
    EXPECT_LE(pieces_.OpenTransfers(), static_cast<std::size_t>(EventPieces::MaxOpenTransfers));
    const EventPieces::Result whole = Add(2, transfer, first.size(), Total, rest);
    ASSERT_EQ(whole.outcome, Outcome::Complete) << transfer;
    EXPECT_EQ(whole.text, first + rest);
  }
  EXPECT_EQ(Add(1, 1, 1, Total, "x").outcome, Outcome::Refused) << "the oldest was dropped first";
  // Transfer 20 joins 2, then 21 pushes out 2 and 22 pushes out 20, which leaves 21 and 22 open.
  ASSERT_EQ(Add(3, 20, 0, Total, "d").outcome, Outcome::Incomplete);
  ASSERT_EQ(Add(3, 21, 0, Total, "e").outcome, Outcome::Incomplete);
  ASSERT_EQ(Add(3, 22, 0, Total, "f").outcome, Outcome::Incomplete);
  EXPECT_EQ(Add(3, 20, 1, Total, "x").outcome, Outcome::Refused) << "20 started before 21 and 22";
  // Accepted as the second character of a transfer that is still open, and far from complete.
  EXPECT_EQ(Add(3, 21, 1, Total, "x").outcome, Outcome::Incomplete);
  EXPECT_EQ(Add(3, 22, 1, Total, "x").outcome, Outcome::Incomplete);
}

TEST_F(EventPiecesTest, AWholeOfTheCapArrives) {
  const QString piece = Text(EventPieces::MaxPieceSize);
  EventPieces::Result result;
  // The cap is 32 full messages. Each round overwrites the result, so the one checked below
  // belongs to the last piece; a refusal on the way would make the later pieces fail too.
  for (qsizetype offset = 0; offset < EventPieces::MaxTotalSize; offset += piece.size()) {
    result = Add(1, 1, offset, EventPieces::MaxTotalSize, piece);
  }
  ASSERT_EQ(result.outcome, Outcome::Complete);
  EXPECT_EQ(result.text.size(), EventPieces::MaxTotalSize);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Components
