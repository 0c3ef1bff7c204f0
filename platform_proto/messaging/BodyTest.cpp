/*
 * Checks that building a body stores the content type untouched, blanks and letter case included,
 * takes its own copy of the content, and serializes to zero bytes when both inputs are empty.
 */
#include "platform_proto/messaging/Body.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Proto::Messaging::Records {
namespace {

using Common::Bytes;
using Common::Proto::ProtoBase;
using Common::Testing::Hex;

TEST(BodyTest, CreateKeepsTheContentTypeAndCopiesTheContent) {
  Bytes content = Hex("01 02");
  const auto body = Body::Create(" Text/Plain ", content);
  // Overwriting the source after the call would show through if the body still shared its buffer.
  content[0] = 0xFF;
  EXPECT_EQ(body.content_type(), " Text/Plain ");
  EXPECT_EQ(body.content_bytes(), std::string("\x01\x02", 2));
}

TEST(BodyTest, EmptyTypeAndContentEncodeToNothing) {
  EXPECT_TRUE(ProtoBase::GetByteArray(Body::Create("", Bytes{})).empty());
}

}  // namespace
}  // namespace Vorkel::Proto::Messaging::Records
