// The byte layouts of the platform records, checked against literal bytes in both directions: each record
// encodes to the bytes, and the bytes decode to an equal record.
#include <gtest/gtest.h>

#include <memory>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"
#include "platform_proto/PlatformMessages.h"

namespace Vorkel::Proto {
namespace {

using Common::Bytes;
using Common::Proto::ProtoBase;
using Common::Testing::Hex;

// One record with the bytes it must encode to. The record is held through the protobuf base class
// so that cases of different types fit into one vector; the name labels a failure.
struct LayoutCase {
  std::string name;
  std::shared_ptr<google::protobuf::Message> record;
  Bytes expected;
};

// T is named by the caller, while the lambda's type is deduced. The lambda gets the concrete
// record, so it can use the typed setters before the record is stored as a plain Message.
template <class T, class Fill>
LayoutCase Case(std::string name, Fill fill, const char* hex) {
  auto record = std::make_shared<T>();
  fill(*record);
  return {std::move(name), record, Hex(hex)};
}

// To read the hex, split off the tag, which is field number * 8 + wire type: 0A is field 1 with a
// length, 10 is field 2 as a varint. A scalar at its default writes nothing, whereas a sub-record
// touched through its mutable accessor writes its tag and a zero length, as in 12 00.
std::vector<LayoutCase> LayoutCases() {
  using namespace Envelope1;
  // The negative delta takes ten bytes after its tag because protobuf writes a negative varint as
  // a full 64-bit value. The blob id 4294967296 takes five: four groups of seven zero bits, then
  // 10, which is 16 * 2^28.
  return {
      Case<AccessListItem>(
          "new access list item", [](auto&) {}, ""),
      Case<AccessListDeltaItem>(
          "new access list delta item", [](auto&) {}, ""),
      Case<AccessListItem>(
          "access list item with a user name", [](auto& r) { r.set_username("u"); }, "0A 01 75"),
      Case<AccessListDeltaItem>(
          "negative delta", [](auto& r) { r.set_access_read_delta(-1); }, "10 FF FF FF FF FF FF FF FF FF 01"),
      Case<AccessControl>(
          "empty access-signing data key", [](auto& r) { r.mutable_access_sign_dek(); }, "12 00"),
      Case<AccessListItem>(
          "zero update time", [](auto& r) { r.mutable_updated(); }, "2A 00"),
      Case<OpApi::OpRequestItem>(
          "validate associated data", [](auto& r) { r.set_validate_associated_data(true); }, "68 01"),
      Case<OpApi::OpRequestItem>(
          "new top-level key", [](auto& r) { r.set_new_top_level_key(1); }, "58 01"),
      Case<OpApi::OpRequestItem>(
          "default operation", [](auto& r) { r.set_op(OpApi::OP_UNSPECIFIED); }, ""),
      Case<OpApi::OpResponseItem>(
          "error message", [](auto& r) { r.set_error_message("x"); }, "52 01 78"),
      Case<OpApi::OpResponse>(
          "empty login response", [](auto& r) { r.mutable_login_response(); }, "1A 00"),
      Case<BlindApi::BlindLoginRequest>(
          "application name", [](auto& r) { r.set_app_name("a"); }, "0A 01 61"),
      Case<BlindApi::BlindLoginResponse>(
          "empty user info", [](auto& r) { r.mutable_user_info(); }, "12 00"),
      Case<Api::CommandResponse>(
          "no session key", [](auto&) {}, ""),
      Case<Mailer::MailerResponse>(
          "zero error code", [](auto& r) { r.set_error_code(0); }, ""),
      Case<Mailer::MailerParam>(
          "key alone", [](auto& r) { r.set_key("k"); }, "0A 01 6B"),
      Case<Mailer::MailerRequest>(
          "three parameters",
          [](auto& r) {
            // 1A is field 3. The three parameters are written one after another, each with its own
            // tag and the length 3 of its key field, such as 0A 01 61 for "a".
            r.set_email("e");
            r.set_template_name("t");
            for (const char* key : {"a", "b", "c"}) r.add_params()->set_key(key);
          },
          "0A 01 65 12 01 74 1A 03 0A 01 61 1A 03 0A 01 62 1A 03 0A 01 63"),
      Case<Messaging::CertifiedRecipient>(
          "default recipient type",
          [](auto& r) {
            // Setting the zero member is the same as not setting it, so the sender in field 3 is
            // all that is written.
            r.set_certificate_type(Messaging::CERTIFIED_RECIPIENT_TYPE_UNSPECIFIED);
            r.set_sender("s");
          },
          "1A 01 73"),
      Case<Messaging::CertifiedRecipient>(
          "validity window",
          [](auto& r) {
            // 2A 02 08 01 is field 5 holding two bytes, seconds = 1. The end of the window is
            // touched but empty, so it appears as 32 00 and still counts as present.
            r.mutable_not_before()->set_seconds(1);
            r.mutable_not_after();
          },
          "2A 02 08 01 32 00"),
      Case<Reputation::CreateCocoRequestItem>(
          "new item", [](auto& r) { r.set_is_new(true); }, "08 01"),
      Case<Reputation::CreateCocoRequestItem>(
          "not new", [](auto& r) { r.set_is_new(false); }, ""),
      Case<Reputation::CocoRequest>(
          "zero creation time", [](auto& r) { r.mutable_create_date(); }, "22 00"),
      Case<StorageApi::Folder>(
          "all defaults", [](auto&) {}, ""),
      Case<StorageApi::Folder>(
          "parent folder", [](auto& r) { r.set_parent_id(1); }, "20 01"),
      Case<StorageApi::Blob>(
          "64-bit id", [](auto& r) { r.set_id(4294967296); }, "08 80 80 80 80 10"),
      Case<Notes::NoteMessage>(
          "zero creation time", [](auto& r) { r.mutable_create_date(); }, "52 00"),
      Case<Notes::NoteMessage>(
          "tags in order",
          [](auto& r) {
            // Tags are neither sorted nor made unique. The byte 62 occurs in two roles here: as
            // the tag of field 12 and as the letter "b".
            for (const char* tag : {"b", "a", "b"}) r.add_tags(tag);
          },
          "62 01 62 62 01 61 62 01 62"),
      Case<Mail::MailMessage>(
          "receivers and an attachment",
          [](auto& r) {
            // The attachment is two bytes long, 0A 00, because its empty header still costs a tag
            // and a length.
            r.add_receivers("a");
            r.add_attachments()->mutable_header();
          },
          "1A 01 61 2A 02 0A 00"),
  };
}

TEST(PlatformLayoutTest, RecordsEncodeToTheirBytesAndBack) {
  for (const auto& c : LayoutCases()) {
    EXPECT_EQ(ProtoBase::GetByteArray(*c.record), c.expected) << c.name;
    // New() makes an empty record of the same concrete type, so merging the bytes into it amounts
    // to parsing them. The literal bytes are used, not the encoder's output, to keep the two
    // directions independent.
    std::unique_ptr<google::protobuf::Message> decoded(c.record->New());
    ProtoBase::MergeFrom(*decoded, c.expected);
    EXPECT_TRUE(ProtoBase::Equals(*decoded, *c.record)) << c.name;
  }
}

// Calling a mutable accessor marks the sub-record as present even if nothing inside it is set, so
// code that merely wants to read must use the plain getter to leave the record unchanged.
TEST(PlatformLayoutTest, EmptySubRecordDiffersFromAnAbsentOne) {
  Envelope1::AccessControl withEmpty;
  withEmpty.mutable_access_sign_dek();
  EXPECT_FALSE(ProtoBase::Equals(withEmpty, Envelope1::AccessControl()));
  Notes::NoteMessage note;
  EXPECT_TRUE(ProtoBase::GetByteArray(note).empty());
}

// Protobuf bytes hold field numbers and wire types but no names, so records whose numbers and
// types agree can decode each other. Renumbering a field in one record of a pair breaks this.
TEST(PlatformLayoutTest, RecordsOfTheSameShapeReadEachOther) {
  Reputation::CreateRepTokenRequest create;
  create.mutable_coco_request()->set_bytes("signed");
  const auto check = ProtoBase::Create<Reputation::CheckRepTokenRequest>(ProtoBase::GetByteArray(create));
  ASSERT_TRUE(check.has_value());
  // The two fields have different names but share a number.
  EXPECT_TRUE(ProtoBase::Equals(check->coco_request_id(), create.coco_request()));
  const auto back = ProtoBase::Create<Reputation::CreateRepTokenRequest>(ProtoBase::GetByteArray(*check));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*back, create));

  Reputation::CreateCocoResponse coco;
  coco.set_status("ok");
  coco.mutable_coco_response()->set_coco_request_id("r");
  const auto token = ProtoBase::Create<Reputation::CreateRepTokenResponse>(ProtoBase::GetByteArray(coco));
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->status(), "ok");
  EXPECT_TRUE(ProtoBase::Equals(token->coco_response(), coco.coco_response()));

  // Here the shapes agree in part: BlindLoginResponse reads what a CommandResponse holds. The
  // opposite direction, with fields left over, is the next test.
  Api::CommandResponse command;
  command.mutable_signed_session_key()->mutable_hash_sig()->set_crypto_hash_bytes("h");
  const auto login = ProtoBase::Create<BlindApi::BlindLoginResponse>(ProtoBase::GetByteArray(command));
  ASSERT_TRUE(login.has_value());
  EXPECT_TRUE(ProtoBase::Equals(login->signed_session_key(), command.signed_session_key()));
}

TEST(PlatformLayoutTest, FieldsACommandResponseDoesNotKnowAreWrittenBack) {
  BlindApi::BlindLoginResponse login;
  login.mutable_signed_session_key();
  login.mutable_user_info()->set_username("u");
  login.set_blue_key_root_id("root");
  login.mutable_reputation_token_request()->set_data_bytes("t");
  const Bytes bytes = ProtoBase::GetByteArray(login);
  const auto command = ProtoBase::Create<Api::CommandResponse>(bytes);
  ASSERT_TRUE(command.has_value());
  EXPECT_TRUE(command->has_signed_session_key());
  EXPECT_FALSE(command->GetReflection()->GetUnknownFields(*command).empty());
  // Protobuf writes known fields first and unknown ones after them. The bytes come back identical
  // because the signed session key also precedes the other fields in the original encoding.
  EXPECT_EQ(ProtoBase::GetByteArray(*command), bytes);
}

// Repeated fields have no key: two blobs with id 1 remain two entries, and the same ids in another
// order make an unequal record.
TEST(PlatformLayoutTest, ListsKeepOrderAndMergeAppends) {
  StorageApi::BlobList first;
  first.add_blobs()->set_id(1);
  first.add_blobs()->set_id(1);
  StorageApi::BlobList second;
  second.add_blobs()->set_id(2);
  StorageApi::BlobList reversed;
  reversed.add_blobs()->set_id(2);
  reversed.add_blobs()->set_id(1);
  reversed.add_blobs()->set_id(1);

  auto merged = first;
  merged.MergeFrom(second);
  ASSERT_EQ(merged.blobs_size(), 3);
  EXPECT_EQ(merged.blobs(2).id(), 2);
  EXPECT_FALSE(ProtoBase::Equals(merged, reversed));

  Envelope1::AccessList list;
  list.add_access_list_items()->set_username("u");
  auto twice = list;
  // Merging an equal list doubles it, so a merge must not be repeated for the same input.
  twice.MergeFrom(list);
  EXPECT_EQ(twice.access_list_items_size(), 2);

  Messaging::Message message;
  message.add_signed_headers()->set_bytes("1");
  Messaging::Message other;
  other.add_signed_headers()->set_bytes("2");
  message.MergeFrom(other);
  ASSERT_EQ(message.signed_headers_size(), 2);
  EXPECT_EQ(message.signed_headers(1).bytes(), "2");
}

// A nested record is merged field by field, not replaced: a set scalar overwrites, an unset one
// leaves the target alone, and lists append.
TEST(PlatformLayoutTest, MergingANestedResponse) {
  Reputation::CreateCocoResponse source;
  source.mutable_coco_response()->set_coco_request_id("new");
  source.mutable_coco_response()->add_items()->set_contact_id("b");

  Reputation::CreateCocoResponse unset;
  unset.MergeFrom(source);
  EXPECT_TRUE(ProtoBase::Equals(unset.coco_response(), source.coco_response()));

  Reputation::CreateCocoResponse set;
  set.mutable_coco_response()->set_coco_request_id("old");
  set.mutable_coco_response()->add_items()->set_contact_id("a");
  // Clearing the id leaves just the item "b" to merge, so "old" survives the first merge and gives
  // way in the second.
  auto withoutId = source;
  withoutId.mutable_coco_response()->clear_coco_request_id();
  set.MergeFrom(withoutId);
  EXPECT_EQ(set.coco_response().coco_request_id(), "old");
  set.MergeFrom(source);
  EXPECT_EQ(set.coco_response().coco_request_id(), "new");
  // The list is now "a", then "b" from each of the two merges.
  ASSERT_EQ(set.coco_response().items_size(), 3);
  EXPECT_EQ(set.coco_response().items(0).contact_id(), "a");
}

TEST(PlatformLayoutTest, LargeBlobIdSurvivesAndFolderIdsAre32Bit) {
  StorageApi::Blob blob;
  // This is 2^32, the first value that needs a 33rd bit; cut to 32 bits it would read as 0.
  blob.set_id(4294967296);
  const auto read = ProtoBase::Create<StorageApi::Blob>(ProtoBase::GetByteArray(blob));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->id(), 4294967296);
  // Checked at compile time: widening the folder id in the schema stops the build here.
  static_assert(std::is_same_v<decltype(blob.folder_id()), int32_t>);
}

}  // namespace
}  // namespace Vorkel::Proto
