#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Tavri::Client::Context {

// The threads that run worker tasks (RunOnWorker). They are plain threads rather than Qt's: a Qt thread makes
// an event loop of its own as it starts, whose wake-up needs a new file descriptor, and GLib ends the process
// when it can get none, so a process short of file handles did not survive starting a worker. A plain thread
// needs no descriptor, and one that cannot be started at all leaves the pool with the threads it has; with
// none, the task runs at once on the calling thread.
class WorkerPool {
 public:
  explicit WorkerPool(size_t maxThreads);
  // Runs the tasks already queued, then ends every thread.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool of as many threads as the machine has processors.
  static WorkerPool& Global();

  // Tasks run in the order started, up to maxThreads at a time.
  void Start(std::function<void()> task);

  // How many threads the pool has started so far.
  size_t ThreadCount() const;

  // Tests make thread starts fail through this, as a process at its thread limit would.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  void SetThreadStarter(ThreadStarter starter);

 private:
  void Serve();

  const size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
  ThreadStarter starter_;
};

}  // namespace Tavri::Client::Context
