/*
 * Checks RunOnWorker from a caller that waits in WaitForTask for the coroutine to end. The tests
 * cover where the function and its awaiter run, how an exception travels back, and what a pool
 * does when threads fail to start. The last test uses its own pool with a replaced thread starter,
 * the others the global one.
 */
#include "session/WorkerTask.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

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
  // The explicit int gives RunOnWorker a value to promise; a lambda that only throws would
  // otherwise return void, which addResult cannot take.
  EXPECT_THROW(WaitForTask(RunOnWorker([]() -> int { throw Vorkel::Common::CryptographicError("tag"); })),
               Vorkel::Common::CryptographicError);
}

// A thread that cannot be started leaves the pool with fewer threads, and with none the task runs on the
// caller: every task still runs and its awaiter resumes.
TEST(WorkerTaskTest, ThreadsThatCannotStartMeanFewerWorkersNeverALostTask) {
  const struct {
    const char* rule;
    int threadsThatStart;
    size_t threadsExpected;
  } cases[] = {{"no thread starts", 0, 0}, {"one thread starts", 1, 1}, {"all start", 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    WorkerPool pool(4);
    int starts = 0;
    // Counts attempts, failed ones included: with one permitted thread, the first attempt succeeds
    // and later ones throw, and their tasks queue for that first thread.
    pool.SetThreadStarter([&starts, &c](std::function<void()> body) {
      if (starts++ >= c.threadsThatStart) throw std::system_error(EAGAIN, std::generic_category());
      return std::thread(std::move(body));
    });
    std::vector<QCoro::Task<std::thread::id>> tasks;
    for (int i = 0; i < 8; ++i) {
      tasks.push_back(RunOnWorker(
          [] {
            // The pause keeps a started thread busy while the loop adds tasks, so that later ones
            // need further threads and all four get used.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return std::this_thread::get_id();
          },
          &pool));
    }
    std::set<std::thread::id> ranOn;
    for (auto& task : tasks) ranOn.insert(WaitForTask(std::move(task)));
    EXPECT_EQ(pool.ThreadCount(), c.threadsExpected);
    if (c.threadsExpected == 0) {
      // With no thread, Start ran each task inside RunOnWorker, so only the caller's id is
      // collected.
      EXPECT_EQ(ranOn, std::set{std::this_thread::get_id()});
    } else {
      EXPECT_EQ(ranOn.size(), c.threadsExpected);
      EXPECT_FALSE(ranOn.contains(std::this_thread::get_id()));
    }
  }
}

}  // namespace
}  // namespace Tavri::Client::Context
