/*
 * Checks the size text on both sides of each unit threshold and at the ends of the int32 range.
 */
#include "platform_proto/mail/AttachmentHeader.h"

#include <gtest/gtest.h>

namespace Vorkel::Proto::Mail::Records {
namespace {

TEST(AttachmentHeaderTest, SizeIsRoundedDownToItsUnit) {
  const std::string b(AttachmentHeader::kByteUnit);
  const std::string kb(AttachmentHeader::kKilobyteUnit);
  const std::string mb(AttachmentHeader::kMegabyteUnit);
  // The expected texts below are built from the same constants, so these length checks are what
  // would notice a unit that lost its space or letters.
  EXPECT_EQ(b.size(), 2u);
  EXPECT_EQ(kb.size(), 3u);
  EXPECT_EQ(mb.size(), 3u);
  // 1048575 is one byte short of a megabyte and gives 1048575 / 1024 = 1023 KB; one byte more
  // gives 1 MB.
  const struct {
    int32_t size;
    std::string text;
  } cases[] = {
      {0, "0" + b},
      {1023, "1023" + b},
      {1024, "1" + kb},
      {1535, "1" + kb},
      {1048575, "1023" + kb},
      {1048576, "1" + mb},
      {2147483647, "2047" + mb},
      {-5, "-5" + b},
      {INT32_MIN, "-2147483648" + b},
  };
  for (const auto& c : cases) {
    Mail::AttachmentHeader header;
    header.set_file_size(c.size);
    EXPECT_EQ(AttachmentHeader::SizeStr(header), c.text) << c.size;
  }
}

}  // namespace
}  // namespace Vorkel::Proto::Mail::Records
