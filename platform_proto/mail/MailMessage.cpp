/*
 * Builds replies and forwards from a source message and renders receivers and body for display.
 * The builders share one step for subject and body, then add receivers and sender, and take the
 * recipients text last from the receivers just added. The preview walks the UTF-8 body sequence by
 * sequence while counting UTF-16 units, so its cut falls between sequences.
 */
#include "platform_proto/mail/MailMessage.h"

#include "common/proto/Utils.h"

namespace Vorkel::Proto::Mail::Records {
namespace {

// The marker has no trailing space but the prefix does: "Re:x" is left alone, "Hello" becomes "Re:
// Hello", and "RE: x" becomes "Re: RE: x" because case counts.
std::string WithPrefix(const std::string& subject, std::string_view marker, std::string_view prefix) {
  if (subject.starts_with(marker)) return subject;
  return std::string(prefix) + subject;
}

// The reply and forward subject and body; the caller adds receivers and sender.
Mail::MailMessage Answer(const Mail::MailMessage& source, std::string_view marker, std::string_view prefix) {
  Mail::MailMessage answer;
  answer.set_subject(WithPrefix(source.subject(), marker, prefix));
  // Two separators go before the quoted text, so "body" becomes two line breaks followed by
  // "body".
  std::string body(MailMessage::kBodySeparator);
  body.append(MailMessage::kBodySeparator).append(source.body());
  answer.set_body(std::move(body));
  return answer;
}

// The number of UTF-8 bytes that make up the UTF-8 sequence starting with this byte, and the UTF-16 code
// units it stands for. A malformed byte counts as one unit of its own.
std::pair<size_t, size_t> SequenceAt(std::string_view text, size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  size_t length = 1;
  // The high bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
  // four. Any other byte, a stray continuation byte included, keeps length 1.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  }
  // A sequence cut off by the end of the text counts as a single byte, which also keeps the loop
  // below within the text.
  if (offset + length > text.size()) return {1, 1};
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[offset + i]) & 0xC0) != 0x80) return {1, 1};
  }
  // Only four-byte sequences lie outside the Basic Multilingual Plane and take a surrogate pair,
  // hence two units.
  return {length, length == 4 ? 2 : 1};
}

}  // namespace

std::string MailMessage::Recipients(const Mail::MailMessage& message) {
  std::string joined;
  for (int i = 0; i < message.receivers_size(); ++i) {
    if (i > 0) joined += kRecipientsSeparator;
    joined += message.receivers(i);
  }
  return joined;
}

std::string MailMessage::BodyTruncated(const Mail::MailMessage& message) {
  const std::string& body = message.body();
  size_t offset = 0;
  size_t units = 0;
  while (offset < body.size()) {
    const auto [bytes, codeUnits] = SequenceAt(body, offset);
    // Tested before the sequence is added: at 99 units a pair would make 101, so the preview ends
    // at 99. A body of exactly 100 units runs to its end and gets no suffix.
    if (units + codeUnits > kBodyPreviewLength) break;
    units += codeUnits;
    offset += bytes;
  }
  if (offset == body.size()) return body;
  return body.substr(0, offset) + std::string(kTruncationSuffix);
}

std::vector<std::string> MailMessage::ReceiversToList(const Mail::MailMessage& message) {
  return {message.receivers().begin(), message.receivers().end()};
}

void MailMessage::ReceiversAddFromString(Mail::MailMessage& message, std::string_view text) {
  for (auto& name : Common::Proto::Utils::ParseRecipients(text)) message.add_receivers(std::move(name));
}

MailMessage::Composed MailMessage::CreateReplyMessage(const std::optional<Mail::MailMessage>& source,
                                                      std::string_view sender) {
  Composed reply;
  // Without a source the subject and body stay unset, with no prefix or separators, and the
  // recipients text stays absent rather than empty.
  if (source) {
    reply.Message = Answer(*source, kReplyMarker, kReplyPrefix);
    reply.Message.add_receivers(source->sender());
    reply.RecipientsString = Recipients(reply.Message);
  }
  reply.Message.set_sender(std::string(sender));
  return reply;
}

MailMessage::Composed MailMessage::CreateReplyAllMessage(const Mail::MailMessage& source,
                                                         std::string_view sender) {
  Composed reply{Answer(source, kReplyMarker, kReplyPrefix), std::nullopt};
  // The strings are moved out of a temporary list, not out of the source, which keeps its
  // receivers.
  for (auto& receiver : ReceiversToList(source)) reply.Message.add_receivers(std::move(receiver));
  reply.Message.add_receivers(std::string(sender));
  // Has to follow the last added receiver, since the text is not updated when receivers change
  // later.
  reply.RecipientsString = Recipients(reply.Message);
  reply.Message.set_sender(std::string(sender));
  return reply;
}

MailMessage::Composed MailMessage::CreateForwardMessage(const Mail::MailMessage& source,
                                                        std::string_view sender) {
  Composed forward{Answer(source, kForwardMarker, kForwardPrefix), std::nullopt};
  forward.Message.set_sender(std::string(sender));
  return forward;
}

}  // namespace Vorkel::Proto::Mail::Records
