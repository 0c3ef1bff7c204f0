/*
 * Checks the success test on futures in each state, and that the text conversions give the
 * expected values.
 */
#include "common/crypto/tasks/TaskExtensions.h"

#include <gtest/gtest.h>

namespace Vorkel::Common::Client::Extensions {
namespace {

TEST(TaskExtensionsTest, IsCompletedSuccessfully) {
  std::promise<int> running;
  // No value has been set, so the future is valid but not ready.
  EXPECT_FALSE(TaskExtensions::IsCompletedSuccessfully(running.get_future().share()));

  std::promise<int> done;
  done.set_value(1);
  EXPECT_TRUE(TaskExtensions::IsCompletedSuccessfully(done.get_future().share()));

  std::promise<int> failed;
  failed.set_exception(std::make_exception_ptr(std::runtime_error("no")));
  EXPECT_FALSE(TaskExtensions::IsCompletedSuccessfully(failed.get_future().share()));

  // Cancellation is stored as an exception like any other, and the void future covers the case
  // without a value.
  std::promise<void> cancelled;
  cancelled.set_exception(std::make_exception_ptr(OperationCanceledError()));
  EXPECT_FALSE(TaskExtensions::IsCompletedSuccessfully(cancelled.get_future().share()));
}

TEST(TaskExtensionsTest, TextConversionsAreTheStringExtensions) {
  EXPECT_FALSE(TaskExtensions::ToGuidNull(" ").has_value());
  EXPECT_EQ(TaskExtensions::ToGuid("00112233-4455-6677-8899-aabbccddeeff").bytes[15], 0xff);
  // The padded group carries two bytes: AQI= stands for 1 and 2.
  EXPECT_EQ(TaskExtensions::ToByteArray64("AQI="), (Bytes{1, 2}));
}

}  // namespace
}  // namespace Vorkel::Common::Client::Extensions
