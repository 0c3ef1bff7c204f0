/*
 * Checks that a built command request holds its arguments in the right fields, by accessor and by
 * encoded bytes.
 */
#include "platform_proto/api/CommandRequest.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Proto::Api::Records {
namespace {

TEST(CommandRequestTest, CreateFillsTheFieldsInReverseOrder) {
  const auto request = CommandRequest::Create("A", "B", "C");
  EXPECT_EQ(request.command_json(), "A");
  EXPECT_EQ(request.command_name(), "B");
  EXPECT_EQ(request.service_name(), "C");
  // 0A 01 43 is field 1 with one byte, "C", so the last argument comes first in the encoding.
  EXPECT_EQ(Common::Proto::ProtoBase::GetByteArray(request),
            Common::Testing::Hex("0A 01 43 12 01 42 1A 01 41"));
}

}  // namespace
}  // namespace Vorkel::Proto::Api::Records
