// What every platform message shares: its factories, its encodings and its equality, checked over all 56
// types at once; the departures of single types are checked at compile time.
#include "platform_proto/Create.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"
#include "platform_proto/PlatformMessages.h"
#include "platform_proto/messaging/EncryptedHeader.h"
#include "platform_proto/messaging/Envelope.h"
#include "platform_proto/messaging/Message.h"

namespace Vorkel::Proto {
namespace {

using Common::Bytes;
using Common::FormatError;
using Common::NotImplementedError;
using Common::ParseError;
using Common::Proto::ProtoBase;
using Common::Testing::Hex;

// A type that is refused Create loses the byte-string factory as well, because
// CreatableFromByteString requires Creatable.
static_assert(!Creatable<Mailer::MailerParam>);
static_assert(!Creatable<Data::UserInfo>);
static_assert(!Creatable<Api::CommandResponse>);
// The two blind login records lose the byte-string factory alone; Create and CreateFromBase64
// still take them.
static_assert(Creatable<BlindApi::BlindLoginRequest> &&
              !CreatableFromByteString<BlindApi::BlindLoginRequest>);
static_assert(Creatable<BlindApi::BlindLoginResponse> &&
              !CreatableFromByteString<BlindApi::BlindLoginResponse>);
static_assert(CreatableFromByteString<Data::EncryptedUserData> &&
              CreatableFromByteString<Mailer::MailerRequest>);

// Field 99, length-delimited, unknown to every platform message; its bytes make the base64 text hold '+'
// and '/'.
const Bytes kUnknownField = Hex("9A 06 06 FB EF BE FF FF FF");

// Merging into a new record works for types without factories of their own too, so the typed tests
// can call this for the whole list.
template <class T>
T WithUnknownField() {
  T record;
  ProtoBase::MergeFrom(record, kUnknownField);
  return record;
}

// Maps the URL-safe alphabet back to the standard one. Padding needs no care here: the nine bytes
// of kUnknownField encode to exactly twelve characters.
std::string FromUrlSafe(std::string text) {
  std::replace(text.begin(), text.end(), '-', '+');
  std::replace(text.begin(), text.end(), '_', '/');
  return text;
}

// The fixture holds nothing; it just carries the type. A message added to PlatformMessagesIn comes
// under all the typed tests below without further work.
template <class T>
class PlatformMessageTest : public testing::Test {};
TYPED_TEST_SUITE(PlatformMessageTest, PlatformMessagesIn<testing::Types>);

TYPED_TEST(PlatformMessageTest, NewRecordEncodesToNothing) {
  EXPECT_TRUE(ProtoBase::GetByteArray(TypeParam()).empty());
  EXPECT_EQ(ProtoBase::GetBase64String(TypeParam()), "");
  EXPECT_EQ(ProtoBase::ToString(TypeParam()), "{}");
}

TYPED_TEST(PlatformMessageTest, UnknownFieldSurvivesEveryEncoding) {
  const auto record = WithUnknownField<TypeParam>();
  EXPECT_EQ(ProtoBase::GetByteArray(record), kUnknownField);
  const std::string base64 = ProtoBase::GetBase64String(record);
  const std::string urlSafe = ProtoBase::GetBase64Safe(record);
  // The text is "mgYG++++////", and its URL-safe form "mgYG----____", so both replaced characters
  // occur.
  EXPECT_NE(base64.find_first_of("+/"), std::string::npos);
  EXPECT_EQ(urlSafe.find_first_of("+/"), std::string::npos);
  EXPECT_EQ(FromUrlSafe(urlSafe), base64);

  // The generic factories serve every type, also those without factories of their own.
  const auto fromBytes = ProtoBase::Create<TypeParam>(kUnknownField);
  ASSERT_TRUE(fromBytes.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*fromBytes, record));
  const auto fromBase64 = ProtoBase::CreateFromBase64<TypeParam>(base64);
  ASSERT_TRUE(fromBase64.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*fromBase64, record));
  EXPECT_FALSE(ProtoBase::Create<TypeParam>(Bytes{}).has_value());

  // This has to be if constexpr: the factories are constrained, and a call for an excluded type
  // would not compile even in a branch that is never run.
  if constexpr (Creatable<TypeParam>) {
    EXPECT_TRUE(ProtoBase::Equals(Create<TypeParam>(kUnknownField), record));
    // The factory takes standard base64 only, so the URL-safe text is mapped back first. The test
    // of the record rules shows "-_-_" being refused.
    const auto decoded = CreateFromBase64<TypeParam>(FromUrlSafe(urlSafe));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(ProtoBase::Equals(*decoded, record));
  }
  if constexpr (CreatableFromByteString<TypeParam>) {
    EXPECT_TRUE(ProtoBase::Equals(CreateFromByteString<TypeParam>(ProtoBase::GetByteString(record)), record));
  }
}

TYPED_TEST(PlatformMessageTest, EqualityIncludesUnknownFields) {
  const auto record = WithUnknownField<TypeParam>();
  EXPECT_FALSE(ProtoBase::Equals(record, TypeParam()));
  EXPECT_TRUE(ProtoBase::Equals(record, WithUnknownField<TypeParam>()));
  auto other = TypeParam();
  // The same field 99 with a different value: 9A 06 is the varint 794 = 99 * 8 + 2, followed by
  // length 1 and a zero byte. Equality must compare the contents of unknown fields, not just their
  // presence.
  ProtoBase::MergeFrom(other, Hex("9A 06 01 00"));
  EXPECT_FALSE(ProtoBase::Equals(record, other));
}

TYPED_TEST(PlatformMessageTest, OwnFactoriesFollowTheRecordRules) {
  if constexpr (Creatable<TypeParam>) {
    // Empty bytes give an all-default record, never none.
    EXPECT_TRUE(ProtoBase::Equals(Create<TypeParam>(Bytes{}), TypeParam()));
    // Text made of white space alone counts as blank and gives none, not a FormatError.
    for (const char* blank : {"", " ", "\t\r\n "})
      EXPECT_FALSE(CreateFromBase64<TypeParam>(blank).has_value());
    // In turn: padding in the middle, a length that is not a multiple of four, characters outside
    // the alphabet, and the URL-safe alphabet.
    for (const char* bad : {"AA=A", "AAA", "@@@@", "-_-_"}) {
      EXPECT_THROW(CreateFromBase64<TypeParam>(bad), FormatError) << bad;
    }
    // A length running past the end, and an end-group tag.
    EXPECT_THROW(Create<TypeParam>(Hex("9A 06 05 01")), ParseError);
    // 9C 06 is 796 = 99 * 8 + 4, and wire type 4 closes a group that was never opened.
    EXPECT_THROW(Create<TypeParam>(Hex("9C 06")), ParseError);
  }
  if constexpr (CreatableFromByteString<TypeParam>) {
    EXPECT_TRUE(ProtoBase::Equals(CreateFromByteString<TypeParam>(""), TypeParam()));
  }
}

TYPED_TEST(PlatformMessageTest, OnlyTheThreeMessagingRecordsHaveADataType) {
  const TypeParam record;
  // The branch follows the HasDataType concept instead of naming the types. Their numbers are
  // pinned in PlatformDataTypeTest, so a type that gains a data type needs an entry there.
  if constexpr (Common::Proto::HasDataType<TypeParam>) {
    const auto typed = Common::Proto::Records::TypedData::Create(record);
    EXPECT_EQ(typed.data_type(), ProtoBase::GetDataType(record));
  } else {
    EXPECT_THROW(ProtoBase::GetDataType(record), NotImplementedError);
    EXPECT_THROW(Common::Proto::Records::TypedData::Create(record), NotImplementedError);
  }
}

TYPED_TEST(PlatformMessageTest, EachMessageHasASchemaFileOfItsOwn) {
  const auto* descriptor = TypeParam::descriptor();
  const auto* file = descriptor->file();
  EXPECT_EQ(file->message_type_count(), 1);
  EXPECT_EQ(file->message_type(0), descriptor);
  EXPECT_EQ(file->enum_type_count(), 0);
  // Keeps the directory part up to the last slash and appends the message name, so a schema file
  // named differently from its message fails. Without a slash, rfind gives npos, adding 1 wraps to
  // 0, and the prefix is empty.
  EXPECT_EQ(file->name(),
            file->name().substr(0, file->name().rfind('/') + 1) + descriptor->name() + ".proto");
  EXPECT_TRUE(file->package().starts_with("Vorkel.Proto."));
}

TEST(PlatformEnumTest, EachEnumerationHasASchemaFileOfItsOwnWithZeroAsDefault) {
  for (const auto* descriptor : {google::protobuf::GetEnumDescriptor<OpApi::Op>(),
                                 google::protobuf::GetEnumDescriptor<Envelope1::EncryptedKekType>(),
                                 google::protobuf::GetEnumDescriptor<Messaging::CertifiedRecipientType>()}) {
    EXPECT_EQ(descriptor->file()->message_type_count(), 0) << descriptor->name();
    EXPECT_EQ(descriptor->file()->enum_type_count(), 1) << descriptor->name();
    EXPECT_EQ(descriptor->value(0)->number(), 0) << descriptor->name();
  }
  // Enumerations are open: a number without a member is kept.
  Envelope1::EncryptedKek kek;
  // 08 is field 1 as a varint and 2A is 42, a number the enumeration does not name.
  ProtoBase::MergeFrom(kek, Hex("08 2A"));
  EXPECT_EQ(kek.encrypted_kek_type(), 42);
  EXPECT_EQ(ProtoBase::GetByteArray(kek), Hex("08 2A"));
}

TEST(PlatformDataTypeTest, TagsOfTheMessagingRecords) {
  // The number is stored in TypedData next to the encoded record, so renumbering would change the
  // bytes of typed records and the meaning of those already written.
  EXPECT_EQ(ProtoBase::GetDataType(Messaging::Message()), 1001);
  EXPECT_EQ(ProtoBase::GetDataType(Messaging::Envelope()), 1002);
  EXPECT_EQ(ProtoBase::GetDataType(Messaging::EncryptedHeader()), 1003);
}

}  // namespace
}  // namespace Vorkel::Proto
