// Compiled without any other platform header, so that what it sees is exactly what a caller of the message
// list sees.
#include "platform_proto/PlatformMessages.h"

#include <gtest/gtest.h>

#include "common/proto/TypedContainers.h"

namespace Vorkel::Proto {
namespace {

using Common::Proto::DataType;
using Common::Proto::HasDataType;
using Common::Proto::ProtoBase;

// Counts the types of a pack that satisfy HasDataType. The fold starts at 0, so an empty pack
// gives 0, and a pack with two tagged types among three gives 0 + 1 + 0 + 1 = 2.
template <class... Messages>
struct CountTagged {
  static constexpr int value = (0 + ... + (HasDataType<Messages> ? 1 : 0));
};

// A listed record that gains or loses its tag changes the count, even when no line here names it.
TEST(PlatformMessagesTest, OnlyTheThreeMessagingRecordsCarryADataType) {
  EXPECT_EQ(PlatformMessagesIn<CountTagged>::value, 3);
  EXPECT_TRUE(HasDataType<Messaging::Message>);
  EXPECT_TRUE(HasDataType<Messaging::Envelope>);
  EXPECT_TRUE(HasDataType<Messaging::EncryptedHeader>);
}

TEST(PlatformMessagesTest, TheTaggedRecordsWrapUnderTheirOwnTag) {
  const std::pair<DataType, Common::Proto::TypedData> wrapped[] = {
      {Common::Proto::DATA_TYPE_MESSAGE, Common::Proto::Records::TypedData::Create(Messaging::Message())},
      {Common::Proto::DATA_TYPE_ENVELOPE, Common::Proto::Records::TypedData::Create(Messaging::Envelope())},
      {Common::Proto::DATA_TYPE_ENCRYPTED_HEADER,
       Common::Proto::Records::TypedData::Create(Messaging::EncryptedHeader())},
  };
  // The wrapped records are empty, so the tag can come from nothing but their type.
  for (const auto& [tag, typed] : wrapped) EXPECT_EQ(typed.data_type(), tag);
}

}  // namespace
}  // namespace Vorkel::Proto
