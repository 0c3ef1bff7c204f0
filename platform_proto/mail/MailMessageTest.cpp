/*
 * Checks receiver lists, the body preview and the three message builders. Expected texts are put
 * together from the constants of MailMessage, so the tests follow a change of separator or prefix.
 * Several tests also confirm that the source message or an earlier result stays as it was.
 */
#include "platform_proto/mail/MailMessage.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"

namespace Vorkel::Proto::Mail::Records {
namespace {

using Common::Proto::ProtoBase;

const std::string kSep(MailMessage::kRecipientsSeparator);
const std::string kSuffix(MailMessage::kTruncationSuffix);
const std::string kReply(MailMessage::kReplyPrefix);
const std::string kForward(MailMessage::kForwardPrefix);
// The two separators that replies and forwards put before the source body.
const std::string kQuoted =
    std::string(MailMessage::kBodySeparator) + std::string(MailMessage::kBodySeparator);

// Gives the message a body by default, so tests about receivers or subjects need not supply one;
// attachments are added by the tests that need them.
Mail::MailMessage Mail(const char* subject, const char* sender, std::initializer_list<const char*> receivers,
                       const char* body = "body") {
  Mail::MailMessage message;
  message.set_subject(subject);
  message.set_sender(sender);
  for (const char* receiver : receivers) message.add_receivers(receiver);
  message.set_body(body);
  return message;
}

std::vector<std::string> Receivers(const Mail::MailMessage& message) {
  return MailMessage::ReceiversToList(message);
}

// Counts repetitions of the unit, not bytes: fifty emoji make 200 bytes but 100 UTF-16 code units.
std::string Repeat(std::string_view unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// A single receiver gets no separator, and a repeated one is listed each time.
TEST(MailMessageTest, RecipientsJoinsTheReceivers) {
  EXPECT_EQ(MailMessage::Recipients(Mail("", "", {})), "");
  EXPECT_EQ(MailMessage::Recipients(Mail("", "", {"a"})), "a");
  EXPECT_EQ(MailMessage::Recipients(Mail("", "", {"a", "b", "a"})), "a" + kSep + "b" + kSep + "a");
}

// The limit counts UTF-16 units, not bytes or characters. 101 two-byte letters take 202 bytes and
// are cut after byte 200, while 51 emoji are only 51 characters but 102 units and lose the last
// one.
TEST(MailMessageTest, BodyIsCutAfter100Utf16CodeUnits) {
  const std::string emoji = "\U0001F600";  // two UTF-16 code units
  const struct {
    const char* name;
    std::string body;
    std::string truncated;
  } cases[] = {
      {"empty", "", ""},
      {"100 letters", Repeat("a", 100), Repeat("a", 100)},
      {"101 letters", Repeat("a", 101), Repeat("a", 100) + kSuffix},
      {"101 two-byte letters", Repeat("\u00E9", 101), Repeat("\u00E9", 100) + kSuffix},
      {"50 surrogate pairs", Repeat(emoji, 50), Repeat(emoji, 50)},
      {"51 surrogate pairs", Repeat(emoji, 51), Repeat(emoji, 50) + kSuffix},
      // The 100th code unit would split a pair: the preview stops before it.
      {"pair across the limit", Repeat("a", 99) + emoji, Repeat("a", 99) + kSuffix},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MailMessage::BodyTruncated(Mail("", "", {}, c.body.c_str())), c.truncated) << c.name;
  }
}

// Both sides are changed after the copy, so a list that shared storage with the message in either
// direction would fail.
TEST(MailMessageTest, ReceiversListIsACopy) {
  auto message = Mail("", "", {"a"});
  auto list = MailMessage::ReceiversToList(message);
  list.push_back("b");
  message.add_receivers("c");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Receivers(message), (std::vector<std::string>{"a", "c"}));
}

// Semicolon, comma and line break all separate names here. The empty piece between the commas and
// "not valid!" are dropped, "Alice" is lower-cased, and the second "bob" is kept beside the one
// already present.
TEST(MailMessageTest, ReceiversFromTextAreAppendedWithDuplicates) {
  auto message = Mail("", "", {"bob"});
  MailMessage::ReceiversAddFromString(message, " Alice ; bob,,not valid!\ncarol");
  EXPECT_EQ(Receivers(message), (std::vector<std::string>{"bob", "alice", "bob", "carol"}));
  // Text with only blanks and a separator holds no name, so the count stays at 4.
  MailMessage::ReceiversAddFromString(message, " ; ");
  EXPECT_EQ(message.receivers_size(), 4);
}

// The source has receivers and an attachment so that the test can show neither is carried into the
// reply.
TEST(MailMessageTest, ReplyGoesToTheSourceSender) {
  auto source = Mail("Hello", "sam", {"a", "b"});
  source.add_attachments()->mutable_header()->set_file_name("f");
  // A full copy taken beforehand, to prove that building the reply left the source alone.
  const auto before = source;
  const auto reply = MailMessage::CreateReplyMessage(source, "rob");
  EXPECT_EQ(reply.Message.subject(), kReply + "Hello");
  EXPECT_EQ(reply.Message.body(), kQuoted + "body");
  EXPECT_EQ(reply.Message.sender(), "rob");
  EXPECT_EQ(Receivers(reply.Message), (std::vector<std::string>{"sam"}));
  EXPECT_EQ(reply.RecipientsString, "sam");
  EXPECT_EQ(reply.Message.attachments_size(), 0);
  EXPECT_TRUE(ProtoBase::Equals(source, before));
}

// A subject that already starts with the marker gets no second prefix. A source without a sender
// still yields one receiver, an empty string, because the builder adds the sender unconditionally.
TEST(MailMessageTest, ReplyEdgeCases) {
  const std::string markedSubject = std::string(MailMessage::kReplyMarker) + " x";
  const auto marked = MailMessage::CreateReplyMessage(Mail(markedSubject.c_str(), "", {}), "r");
  EXPECT_EQ(marked.Message.subject(), markedSubject);
  EXPECT_EQ(Receivers(marked.Message), (std::vector<std::string>{""}));

  const auto withoutSource = MailMessage::CreateReplyMessage(std::nullopt, "r");
  // Comparing with a message that has only a sender proves that no prefix or separators slipped
  // into the subject or body.
  Mail::MailMessage expected;
  expected.set_sender("r");
  EXPECT_TRUE(ProtoBase::Equals(withoutSource.Message, expected));
  EXPECT_FALSE(withoutSource.RecipientsString.has_value());
}

// The source's sender "S" appears nowhere among the receivers; the replying sender comes last
// instead.
TEST(MailMessageTest, ReplyAllGoesToTheReceiversAndTheReplyingSender) {
  const auto source = Mail("Hi", "S", {"A", "B"});
  const auto byR = MailMessage::CreateReplyAllMessage(source, "R");
  EXPECT_EQ(Receivers(byR.Message), (std::vector<std::string>{"A", "B", "R"}));
  EXPECT_EQ(byR.RecipientsString, "A" + kSep + "B" + kSep + "R");
  EXPECT_EQ(byR.Message.subject(), kReply + "Hi");
  EXPECT_EQ(byR.Message.body(), kQuoted + "body");
  EXPECT_EQ(byR.Message.sender(), "R");
  // "A" is already a receiver and is added again as the replying sender, so it appears twice.
  const auto byA = MailMessage::CreateReplyAllMessage(source, "A");
  EXPECT_EQ(Receivers(byA.Message), (std::vector<std::string>{"A", "B", "A"}));
}

// A forward leaves the choice of receivers to the caller, so its recipients text is absent, not an
// empty string.
TEST(MailMessageTest, ForwardHasNoReceiversAndNoAttachments) {
  auto source = Mail("Doc", "S", {"A"});
  source.add_attachments();
  const auto forward = MailMessage::CreateForwardMessage(source, "F");
  EXPECT_EQ(forward.Message.subject(), kForward + "Doc");
  EXPECT_EQ(forward.Message.body(), kQuoted + "body");
  EXPECT_EQ(forward.Message.sender(), "F");
  EXPECT_EQ(forward.Message.receivers_size(), 0);
  EXPECT_EQ(forward.Message.attachments_size(), 0);
  EXPECT_FALSE(forward.RecipientsString.has_value());
  EXPECT_EQ(source.attachments_size(), 1);

  const std::string marked = std::string(MailMessage::kForwardMarker) + " Doc";
  EXPECT_EQ(MailMessage::CreateForwardMessage(Mail(marked.c_str(), "", {}), "F").Message.subject(), marked);
  // The markers are compared case-sensitively.
  const std::string lower = "fw: Doc";
  // "fw: Doc" does not match the marker "Fw:" and becomes "Fw: fw: Doc".
  EXPECT_EQ(MailMessage::CreateForwardMessage(Mail(lower.c_str(), "", {}), "F").Message.subject(),
            kForward + lower);
}

// The text is a snapshot: a receiver added to the built message afterwards does not appear in it.
TEST(MailMessageTest, RecipientsStringKeepsTheReceiversOfItsMoment) {
  auto reply = MailMessage::CreateReplyMessage(Mail("s", "sam", {}), "r");
  reply.Message.add_receivers("later");
  EXPECT_EQ(reply.RecipientsString, "sam");
}

}  // namespace
}  // namespace Vorkel::Proto::Mail::Records
