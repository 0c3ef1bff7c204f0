#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_proto/mail/MailMessage.pb.h"

namespace Vorkel::Proto::Mail::Records {

struct MailMessage {
  static constexpr std::string_view kRecipientsSeparator = ", ";
  static constexpr size_t kBodyPreviewLength = 100;  // in UTF-16 code units
  static constexpr std::string_view kTruncationSuffix = "...";
  static constexpr std::string_view kReplyMarker = "Re:";
  static constexpr std::string_view kReplyPrefix = "Re: ";
  static constexpr std::string_view kForwardMarker = "Fw:";
  static constexpr std::string_view kForwardPrefix = "Fw: ";
  static constexpr std::string_view kBodySeparator = "\n";

  // A built message together with the recipients text that the builder put beside it. The text is no field
  // of the message: it is neither encoded, copied with the message nor compared, and it keeps the receivers
  // of the moment it was set.
  struct Composed {
    Mail::MailMessage Message;
    std::optional<std::string> RecipientsString;
  };

  // The receivers joined by the separator; empty without receivers.
  static std::string Recipients(const Mail::MailMessage& message);
  // The body, or its first 100 UTF-16 code units and the truncation suffix when it is longer. A character
  // outside the Basic Multilingual Plane is never cut in half: the preview then ends before it.
  static std::string BodyTruncated(const Mail::MailMessage& message);
  // A list of its own: changing it leaves the message unchanged.
  static std::vector<std::string> ReceiversToList(const Mail::MailMessage& message);
  // Appends the valid user names found in the text, trimmed and lower-cased, after the receivers already
  // there; nothing is removed and duplicates stay.
  static void ReceiversAddFromString(Mail::MailMessage& message, std::string_view text);

  // The builders never change the source and carry no attachments over. A reply without a source has only
  // its sender set.
  static Composed CreateReplyMessage(const std::optional<Mail::MailMessage>& source, std::string_view sender);
  // To the source's receivers and then the replying sender (not the source's sender), duplicates kept.
  static Composed CreateReplyAllMessage(const Mail::MailMessage& source, std::string_view sender);
  // No receivers, so no recipients text.
  static Composed CreateForwardMessage(const Mail::MailMessage& source, std::string_view sender);
};

}  // namespace Vorkel::Proto::Mail::Records
