/*
 * Checks both forms of the full user name: loose texts come out trimmed and lower-cased, a
 * record's texts unchanged.
 */
#include "platform_proto/data/UserInfo.h"

#include <gtest/gtest.h>

namespace Vorkel::Proto::Data::Records {
namespace {

const std::string kSep(UserInfo::kSeparator);

TEST(UserInfoTest, FullUserNameFromTextsIsTrimmedAndLowerCased) {
  // The blank rows leave the bare separator, and the last row shows that trimming covers the
  // no-break space U+00A0 and the ideographic space U+3000.
  const struct {
    const char* username;
    const char* domain;
    std::string full;
  } cases[] = {
      {" User1 ", "Lab\t", "user1" + kSep + "lab"},
      {"", "", kSep},
      {" \t", "\n", kSep},
      {"\u00A0Bob\u3000", "Example.ORG", "bob" + kSep + "example.org"},
  };
  for (const auto& c : cases) EXPECT_EQ(UserInfo::FullUserName(c.username, c.domain), c.full) << c.username;
}

TEST(UserInfoTest, FullUserNameOfARecordKeepsItsTextsAsTheyAre) {
  Data::UserInfo info;
  // Unset fields read as empty texts.
  EXPECT_EQ(UserInfo::FullUserName(info), kSep);
  info.set_username(" User1 ");
  info.set_domain("Lab\t");
  EXPECT_EQ(UserInfo::FullUserName(info), " User1 " + kSep + "Lab\t");
}

}  // namespace
}  // namespace Vorkel::Proto::Data::Records
