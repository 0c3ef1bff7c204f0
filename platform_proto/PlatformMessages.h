#pragma once

#include "platform_proto/api/CommandRequest.pb.h"
#include "platform_proto/api/CommandResponse.pb.h"
#include "platform_proto/blind_api/BlindLoginRequest.pb.h"
#include "platform_proto/blind_api/BlindLoginResponse.pb.h"
#include "platform_proto/data/EncryptedUserData.pb.h"
#include "platform_proto/data/UserInfo.pb.h"
#include "platform_proto/enclave/EnclaveStatus.pb.h"
#include "platform_proto/enclave/ExistingUserEmailRequest.pb.h"
#include "platform_proto/enclave/ExistingUserEmailResponse.pb.h"
#include "platform_proto/enclave/NewUserCertifyRequest.pb.h"
#include "platform_proto/enclave/NewUserCertifyResponse.pb.h"
#include "platform_proto/enclave/StatusResponse.pb.h"
#include "platform_proto/envelope1/AccessControl.pb.h"
#include "platform_proto/envelope1/AccessList.pb.h"
#include "platform_proto/envelope1/AccessListDelta.pb.h"
#include "platform_proto/envelope1/AccessListDeltaItem.pb.h"
#include "platform_proto/envelope1/AccessListItem.pb.h"
#include "platform_proto/envelope1/AssociatedData.pb.h"
#include "platform_proto/envelope1/AssociatedDataItem.pb.h"
#include "platform_proto/envelope1/AsymEncryptedKek.pb.h"
#include "platform_proto/envelope1/EncryptedKek.pb.h"
#include "platform_proto/envelope1/IdentityData.pb.h"
#include "platform_proto/envelope1/VorkelEnvelope.pb.h"
#include "platform_proto/mail/Attachment.pb.h"
#include "platform_proto/mail/AttachmentBody.pb.h"
#include "platform_proto/mail/AttachmentHeader.pb.h"
#include "platform_proto/mail/MailMessage.pb.h"
#include "platform_proto/mailer/MailerParam.pb.h"
#include "platform_proto/mailer/MailerRequest.pb.h"
#include "platform_proto/mailer/MailerResponse.pb.h"
#include "platform_proto/messaging/Body.pb.h"
#include "platform_proto/messaging/CertifiedRecipient.pb.h"
#include "platform_proto/messaging/CertifiedRecipientToken.pb.h"
#include "platform_proto/messaging/EncryptedHeader.h"
#include "platform_proto/messaging/Envelope.h"
#include "platform_proto/messaging/Message.h"
#include "platform_proto/messaging/SignedHeader.pb.h"
#include "platform_proto/notes/NoteMessage.pb.h"
#include "platform_proto/op_api/OpRequest.pb.h"
#include "platform_proto/op_api/OpRequestItem.pb.h"
#include "platform_proto/op_api/OpResponse.pb.h"
#include "platform_proto/op_api/OpResponseItem.pb.h"
#include "platform_proto/reputation/CheckRepTokenRequest.pb.h"
#include "platform_proto/reputation/CocoRequest.pb.h"
#include "platform_proto/reputation/CocoRequestItem.pb.h"
#include "platform_proto/reputation/CocoResponse.pb.h"
#include "platform_proto/reputation/CocoResponseItem.pb.h"
#include "platform_proto/reputation/CreateCocoRequest.pb.h"
#include "platform_proto/reputation/CreateCocoRequestItem.pb.h"
#include "platform_proto/reputation/CreateCocoResponse.pb.h"
#include "platform_proto/reputation/CreateRepTokenRequest.pb.h"
#include "platform_proto/reputation/CreateRepTokenResponse.pb.h"
#include "platform_proto/reputation/Subject.pb.h"
#include "platform_proto/storage_api/Blob.pb.h"
#include "platform_proto/storage_api/BlobList.pb.h"
#include "platform_proto/storage_api/Folder.pb.h"

namespace Vorkel::Proto {

// Every message type of the platform schemas, in one list, for code that treats them all alike (the
// factory tests, the parser fuzzer). Instantiate with any variadic template, e.g. testing::Types.
template <template <class...> class List>
using PlatformMessagesIn =
    List<Envelope1::VorkelEnvelope, Envelope1::IdentityData, Envelope1::AssociatedData,
         Envelope1::AssociatedDataItem, Envelope1::EncryptedKek, Envelope1::AsymEncryptedKek,
         Envelope1::AccessControl, Envelope1::AccessList, Envelope1::AccessListItem,
         Envelope1::AccessListDelta, Envelope1::AccessListDeltaItem, OpApi::OpRequest, OpApi::OpRequestItem,
         OpApi::OpResponse, OpApi::OpResponseItem, Data::EncryptedUserData, Data::UserInfo,
         BlindApi::BlindLoginRequest, BlindApi::BlindLoginResponse, Api::CommandRequest, Api::CommandResponse,
         Enclave::EnclaveStatus, Enclave::ExistingUserEmailRequest, Enclave::ExistingUserEmailResponse,
         Enclave::NewUserCertifyRequest, Enclave::NewUserCertifyResponse, Enclave::StatusResponse,
         Mailer::MailerParam, Mailer::MailerRequest, Mailer::MailerResponse, Messaging::Message,
         Messaging::SignedHeader, Messaging::EncryptedHeader, Messaging::Envelope, Messaging::Body,
         Messaging::CertifiedRecipient, Messaging::CertifiedRecipientToken, Reputation::CheckRepTokenRequest,
         Reputation::CocoRequest, Reputation::CocoRequestItem, Reputation::CocoResponse,
         Reputation::CocoResponseItem, Reputation::CreateCocoRequest, Reputation::CreateCocoRequestItem,
         Reputation::CreateCocoResponse, Reputation::CreateRepTokenRequest,
         Reputation::CreateRepTokenResponse, Reputation::Subject, Mail::MailMessage, Mail::Attachment,
         Mail::AttachmentHeader, Mail::AttachmentBody, Notes::NoteMessage, StorageApi::Blob,
         StorageApi::BlobList, StorageApi::Folder>;

}  // namespace Vorkel::Proto
