/*
 * Offers the whole input to one record reader after another, with no selector byte, so a plain
 * encoding of any covered record works as a seed. Reading checks that the record survives
 * re-encoding; the helpers of selected records then run on what was read. A broken expectation
 * aborts through ReportFinding, and so does an exception from a helper called outside
 * IgnoringDocumentedFailures, since nothing here catches it.
 */
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/RecordFuzzing.h"
#include "platform_proto/PlatformMessages.h"
#include "platform_proto/data/UserInfo.h"
#include "platform_proto/enclave/EnclaveResponseBase.h"
#include "platform_proto/envelope1/AssociatedData.h"
#include "platform_proto/envelope1/VorkelEnvelope.h"
#include "platform_proto/mail/AttachmentHeader.h"
#include "platform_proto/mail/MailMessage.h"
#include "platform_proto/messaging/TypedDataExtensions.h"
#include "platform_proto/op_api/OpResponseItem.h"

using Vorkel::Common::Fuzz::IgnoringDocumentedFailures;
using Vorkel::Common::Fuzz::ReadStableRecord;
using Vorkel::Common::Fuzz::ReportFinding;
namespace Platform = Vorkel::Proto;

namespace {

template <class... T>
struct EveryRecord {
  // The comma fold reads the types in order and drops the results: the round-trip check inside
  // ReadStableRecord is the whole test.
  static void Read(std::span<const uint8_t> bytes) { (ReadStableRecord<T>(bytes), ...); }
};

// Steps from lead byte to lead byte, which catches a text cut inside a character: E2 82, the start
// of a three-byte sequence, gives length 3 with only 2 bytes left and fails. Empty text passes.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    // Must come before the inner loop, which reads up to text[i + length - 1].
    if (i + length > text.size()) return false;
    for (size_t j = 1; j < length; ++j) {
      if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

void Envelope(std::span<const uint8_t> bytes) {
  const auto envelope = ReadStableRecord<Platform::Envelope1::VorkelEnvelope>(bytes);
  if (!envelope) return;
  using Records = Platform::Envelope1::Records::VorkelEnvelope;
  // Compares lengths only, not the content or order of the two parts.
  if (Records::AdIdBytes(*envelope).size() !=
      envelope->associated_data_bytes().size() + envelope->identity_data_bytes().size()) {
    ReportFinding("the joined byte view lost bytes");
  }
  IgnoringDocumentedFailures([&] { Records::GetIdentityData(*envelope); });
  // If the associated data cannot be read, the exception skips all checks in this block. A finding
  // still gets out, because ReportFinding aborts instead of throwing.
  IgnoringDocumentedFailures([&] {
    const auto associated = Records::GetAssociatedData(*envelope);
    using Items = Platform::Envelope1::Records::AssociatedData;
    // A record compared with itself never differs, and its items set anew give the same record.
    if (!Items::DifferenceWith(associated, associated).empty()) ReportFinding("a record differs from itself");
    Items::DifferenceWith(associated, Platform::Envelope1::AssociatedData());
    Vorkel::Common::Proto::OrderedDictionary entries;
    // Items are appended one by one, so a repeated key stays in twice and must also be counted
    // twice in the rebuilt record.
    for (const auto& item : associated.associated_data_items())
      entries.emplace_back(item.key(), item.value());
    Platform::Envelope1::AssociatedData rebuilt;
    Items::SetAssociatedDataItems(rebuilt, entries);
    if (rebuilt.associated_data_items_size() != associated.associated_data_items_size()) {
      ReportFinding("setting the items changed their number");
    }
  });
}

void Mail(std::span<const uint8_t> bytes) {
  const auto message = ReadStableRecord<Platform::Mail::MailMessage>(bytes);
  if (!message) return;
  using Records = Platform::Mail::Records::MailMessage;
  if (!IsUtf8(Records::BodyTruncated(*message))) ReportFinding("the body preview is not UTF-8");
  Records::Recipients(*message);
  // Additions go to a copy, so the reply and forward calls below still work on the message as it
  // was read.
  auto copy = *message;
  Records::ReceiversAddFromString(copy, message->body());
  Records::CreateReplyMessage(*message, message->sender());
  Records::CreateReplyAllMessage(*message, message->sender());
  Records::CreateForwardMessage(*message, message->sender());
  for (const auto& attachment : message->attachments()) {
    Platform::Mail::Records::AttachmentHeader::SizeStr(attachment.header());
  }
}

template <class T>
void EnclaveResponse(std::span<const uint8_t> bytes) {
  const auto response = ReadStableRecord<T>(bytes);
  if (!response) return;
  using Platform::Enclave::EnclaveResponseBase;
  // Fast must imply delayed; a delayed response that is not fast is fine.
  if (EnclaveResponseBase::IsFastResponse(*response) && !EnclaveResponseBase::IsDelayedResponse(*response)) {
    ReportFinding("a fast response that is not delayed");
  }
  EnclaveResponseBase::IsApproved(*response);
  EnclaveResponseBase::IsPending(*response);
  EnclaveResponseBase::IsRejected(*response);
}

// Encoded protobuf does not name its type, so the same bytes may read as several of these records;
// each is tried independently.
void Others(std::span<const uint8_t> bytes) {
  if (const auto item = ReadStableRecord<Platform::OpApi::OpResponseItem>(bytes)) {
    Platform::OpApi::Records::OpResponseItem::IsError(*item);
    Platform::OpApi::Records::OpResponseItem::NewAdIdBytes(*item);
  }
  if (const auto info = ReadStableRecord<Platform::Data::UserInfo>(bytes)) {
    Platform::Data::Records::UserInfo::FullUserName(info->username(), info->domain());
  }
  if (const auto typed = ReadStableRecord<Vorkel::Common::Proto::TypedData>(bytes)) {
    IgnoringDocumentedFailures([&] { Tavri::Proto::Extensions::TypedDataExtensions::AsMessage(*typed); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  Platform::PlatformMessagesIn<EveryRecord>::Read(bytes);
  Envelope(bytes);
  Mail(bytes);
  EnclaveResponse<Platform::Enclave::ExistingUserEmailResponse>(bytes);
  EnclaveResponse<Platform::Enclave::NewUserCertifyResponse>(bytes);
  Others(bytes);
  return 0;
}
