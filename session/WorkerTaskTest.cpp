#include "session/WorkerTask.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

#include "common/client/WaitForTask.h"
#include "common/proto/Errors.h"

namespace Tavri::Client::Context {
namespace {

using Vorkel::Common::Client::Api::WaitForTask;

TEST(WorkerTaskTest, RunsOffTheCallingThreadAndResumesOnIt) {
  QThread* const caller = QThread::currentThread();
  QThread* worker = nullptr;
  const int value = WaitForTask(RunOnWorker([&worker] {
    worker = QThread::currentThread();
    return 42;
  }));
  EXPECT_EQ(value, 42);
  EXPECT_NE(worker, caller);
  EXPECT_EQ(QThread::currentThread(), caller);
}

TEST(WorkerTaskTest, TheFunctionsExceptionReachesTheAwaiterUnchanged) {
  EXPECT_THROW(WaitForTask(RunOnWorker([]() -> int { throw Vorkel::Common::CryptographicError("tag"); })),
               Vorkel::Common::CryptographicError);
}

}  // namespace
}  // namespace Tavri::Client::Context
