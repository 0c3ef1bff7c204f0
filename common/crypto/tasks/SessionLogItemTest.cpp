/*
 * Checks the fixed layout of the log line for an empty and a filled item, leaving out the date
 * because its form depends on the locale.
 */
#include "common/crypto/tasks/SessionLogItem.h"

#include <gtest/gtest.h>

namespace Vorkel::Common::Analytics {
namespace {

TEST(SessionLogItemTest, NewItemShowsOnlyTheFixedTextsZeroAndTheEarliestDate) {
  const SessionLogItem item;
  const std::string line = item.ToLogString();
  // rfind from position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(line.rfind("[session] app= ip= instance= session=0 created=", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 4), " end");
  SessionLogItem filled;
  filled.App = "desk";
  filled.Ip = "10.0.0.1";
  filled.InstanceId = "i-1";
  filled.SessionId = 42;
  EXPECT_EQ(filled.ToLogString().rfind("[session] app=desk ip=10.0.0.1 instance=i-1 session=42 created=", 0),
            0u);
}

}  // namespace
}  // namespace Vorkel::Common::Analytics
