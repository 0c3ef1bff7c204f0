#include "common/proto/ProtoBase.h"

#include <gtest/gtest.h>

#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {
namespace {

TEST(ProtoBaseTest, TypedMessageEncodesInFieldOrder) {
  const auto typed = Records::TypedMessage::Create("abc", Bytes{0x01, 0x02});
  EXPECT_EQ(ProtoBase::GetByteArray(typed), (Bytes{0x0A, 0x03, 0x61, 0x62, 0x63, 0x12, 0x02, 0x01, 0x02}));
}

}  // namespace
}  // namespace Vorkel::Common::Proto
