/*
 * Table-driven checks of helpers that derive a value from a protobuf message: whether padding is
 * valid, the text for a file size, and a creation date. Each case fills a fresh or reused message
 * through its setters and compares the helper's result with a fixed expectation.
 */
#include <gtest/gtest.h>

#include "vault/AttachmentHeader.h"
#include "vault/ExportFile.h"
#include "vault/ResourceData.h"
#include "vault/Secret.h"

namespace Tavri::App::PasswordManager::Client::Proto {
namespace {

TEST(VaultRecordMembersTest, IsValidPadding) {
  // Empty padding passes, and one character other than a lowercase p is enough to fail. The last
  // case gives its length of 3, since a plain literal would stop at the NUL and become a valid
  // "p".
  const std::vector<std::pair<std::string, bool>> cases{
      {"", true},
      {std::string(49, 'p'), true},
      {std::string(1000, 'p'), true},
      {"ppPp", false},
      {"pp p", false},
      {"ppq", false},
      {std::string("p\0p", 3), false},
  };
  for (const auto& [padding, valid] : cases) {
    Secret secret;
    secret.set_padding(padding);
    EXPECT_EQ(Records::Secret::IsValidPadding(secret), valid) << '"' << padding << '"';
  }
}

TEST(VaultRecordMembersTest, SizeStr) {
  // Sizes are cut down to whole units, not rounded: 1536 / 1024 gives 1 KB and 1048575 stays at
  // 1023 KB. Negative sizes are shown in bytes.
  const std::vector<std::pair<int32_t, std::string>> cases{
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "1 KB"},
      {1048575, "1023 KB"},
      {1048576, "1 MB"},
      {2147483647, "2047 MB"},
      {-1, "-1 B"},
      {-2147483647 - 1, "-2147483648 B"},
  };
  for (const auto& [size, text] : cases) {
    AttachmentHeader header;
    header.set_file_size(size);
    EXPECT_EQ(Records::AttachmentHeader::SizeStr(header), text) << size;
  }
}

TEST(VaultRecordMembersTest, CreateDate) {
  using namespace std::chrono;
  ResourceData data;
  EXPECT_EQ(Records::ResourceData::CreateDate(data), kDefaultCreateDate);
  data.mutable_created()->set_seconds(1700000040);
  EXPECT_EQ(Records::ResourceData::CreateDate(data), UtcDateTime{seconds{1700000040}});

  ExportFile file;
  EXPECT_EQ(Records::ExportFile::CreateDate(file), kDefaultCreateDate);
  // Setting seconds to 0 still makes the field present, so the result is the epoch plus 2000 ns,
  // or 2 microseconds, and not the default date.
  file.mutable_created()->set_seconds(0);
  file.mutable_created()->set_nanos(2000);
  EXPECT_EQ(Records::ExportFile::CreateDate(file), UtcDateTime{microseconds{2}});
}

TEST(VaultRecordMembersTest, CreateDateOfAnOutOfRangeTimeIsClamped) {
  using namespace std::chrono;
  ResourceData data;
  data.mutable_created()->set_seconds(INT64_MAX);
  EXPECT_EQ(Records::ResourceData::CreateDate(data),
            UtcDateTime{sys_days{year{9999} / 12 / 31}} + hours{23} + minutes{59} + seconds{59});
  // The lower clamp is the same date that a missing field gives.
  data.mutable_created()->set_seconds(INT64_MIN);
  EXPECT_EQ(Records::ResourceData::CreateDate(data), kDefaultCreateDate);
}

}  // namespace
}  // namespace Tavri::App::PasswordManager::Client::Proto
