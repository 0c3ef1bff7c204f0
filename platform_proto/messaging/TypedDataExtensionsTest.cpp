/*
 * Exercises reading a typed wrapper's bytes back as a Message: from an empty wrapper, from a
 * wrapped Message, from a wrapped Envelope and from broken bytes. The wrappers are made by
 * TypedData::Create, which sets the data type from the record, except where a test fills the bytes
 * by hand.
 */
#include "platform_proto/messaging/TypedDataExtensions.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"
#include "platform_proto/messaging/Envelope.h"

namespace Tavri::Proto::Extensions {
namespace {

using Vorkel::Common::Proto::ProtoBase;
using Vorkel::Common::Proto::TypedData;
namespace Messaging = Vorkel::Proto::Messaging;

TEST(TypedDataExtensionsTest, EmptyDataGivesAnEmptyMessage) {
  const auto message = TypedDataExtensions::AsMessage(TypedData());
  EXPECT_TRUE(ProtoBase::Equals(message, Messaging::Message()));
}

TEST(TypedDataExtensionsTest, WrappedMessageReadsBack) {
  Messaging::Message message;
  message.set_app_name("app");
  // Two headers with different bytes make the comparison below cover the order of the repeated
  // field too.
  message.add_signed_headers()->set_bytes("h1");
  message.add_signed_headers()->set_bytes("h2");
  message.set_encrypted_body("body");
  const auto typed = Vorkel::Common::Proto::Records::TypedData::Create(message);
  EXPECT_EQ(typed.data_type(), 1001);
  EXPECT_TRUE(ProtoBase::Equals(TypedDataExtensions::AsMessage(typed), message));
}

TEST(TypedDataExtensionsTest, DataTypeIsNotChecked) {
  Messaging::Envelope envelope;
  envelope.set_session_id("session");
  const auto typed = Vorkel::Common::Proto::Records::TypedData::Create(envelope);
  EXPECT_EQ(typed.data_type(), 1002);
  // Both records hold a text in field 1, so the envelope's session id reads as the message's application
  // name.
  EXPECT_EQ(TypedDataExtensions::AsMessage(typed).app_name(), "session");
}

TEST(TypedDataExtensionsTest, MalformedDataFails) {
  TypedData typed;
  // Tag 0x0A opens field 1 as length-delimited, 0x05 promises five bytes, and just one follows, so
  // the parser runs out of input.
  typed.set_data_bytes("\x0A\x05\x01");
  EXPECT_THROW(TypedDataExtensions::AsMessage(typed), Vorkel::Common::ParseError);
}

}  // namespace
}  // namespace Tavri::Proto::Extensions
