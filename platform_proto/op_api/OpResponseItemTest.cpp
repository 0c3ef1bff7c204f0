/*
 * Checks the response item helpers with tables of cases: which error messages count as an error,
 * how the two byte fields are joined, and that a returned vector is independent of the item and of
 * earlier results.
 */
#include "platform_proto/op_api/OpResponseItem.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"

namespace Vorkel::Proto::OpApi::Records {
namespace {

using Common::Bytes;
using Common::Testing::Hex;

// The no-break space U+00A0 and the line separator U+2028 fail a check that knows ASCII blanks
// alone, and "  x\n" shows that blanks around a text do not hide it.
TEST(OpResponseItemTest, ErrorMeansANonBlankMessage) {
  const struct {
    const char* message;
    bool isError;
  } cases[] = {
      {"", false},     {" \t\r\n", false}, {"\u00A0\u2028", false},
      {"  x\n", true}, {"failed", true},   {"\u200B", true},  // zero-width space is not white space
  };
  for (const auto& c : cases) {
    OpApi::OpResponseItem item;
    item.set_error_message(c.message);
    EXPECT_EQ(OpResponseItem::IsError(item), c.isError) << c.message;
  }
}

// The parts differ in length and content, so a swapped join would give 03 01 02 and fail.
TEST(OpResponseItemTest, ByteViewsJoinNewAssociatedDataBeforeIdentityData) {
  const struct {
    Bytes ad, id, adId;
  } cases[] = {
      {{}, {}, {}},
      {Hex("01 02"), Hex("03"), Hex("01 02 03")},
      {{}, Hex("03"), Hex("03")},
      {Hex("01 02"), {}, Hex("01 02")},
  };
  for (const auto& c : cases) {
    OpApi::OpResponseItem item;
    item.set_new_associated_data_bytes(std::string(Common::AsStringView(c.ad)));
    item.set_identity_data_bytes(std::string(Common::AsStringView(c.id)));
    EXPECT_EQ(OpResponseItem::NewAdBytes(item), c.ad);
    EXPECT_EQ(OpResponseItem::IdBytes(item), c.id);
    EXPECT_EQ(OpResponseItem::NewAdIdBytes(item), c.adId);
  }
}

TEST(OpResponseItemTest, EveryReadIsAFreshCopy) {
  OpApi::OpResponseItem item;
  item.set_identity_data_bytes("\x03");
  auto first = OpResponseItem::IdBytes(item);
  const auto second = OpResponseItem::IdBytes(item);
  // Both the earlier copy and a new read must still hold 03 after this write.
  first[0] = 0x09;
  EXPECT_EQ(second, Hex("03"));
  EXPECT_EQ(OpResponseItem::IdBytes(item), Hex("03"));
}

}  // namespace
}  // namespace Vorkel::Proto::OpApi::Records
