/*
 * Runs queued tasks on threads that are started on demand and kept until the pool ends. Start
 * queues a task and first tries to add a thread when no idle one is free for it; each thread loops
 * in Serve, taking tasks from the front. One mutex guards the shared state and is not held while a
 * task runs.
 */
#include "session/WorkerPool.h"

#include <QThread>

#include <algorithm>
#include <system_error>
#include <utility>

namespace Tavri::Client::Context {

WorkerPool::WorkerPool(size_t maxThreads)
    : maxThreads_(std::max<size_t>(maxThreads, 1)),
      starter_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

WorkerPool& WorkerPool::Global() {
  static WorkerPool pool(static_cast<size_t>(std::max(QThread::idealThreadCount(), 1)));
  return pool;
}

void WorkerPool::Start(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  // The idle threads beyond the tasks already waiting would take this one at once.
  if (idle_ <= tasks_.size() && threads_.size() < maxThreads_) {
    try {
      threads_.push_back(starter_([this] { Serve(); }));
    } catch (const std::system_error&) {
      // With no thread, a queued task would wait forever, so it runs here, unlocked because it may
      // itself call Start.
      if (threads_.empty()) {
        lock.unlock();
        task();
        return;
      }
    }
  }
  tasks_.push_back(std::move(task));
  lock.unlock();
  wake_.notify_one();
}

size_t WorkerPool::ThreadCount() const {
  const std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::SetThreadStarter(ThreadStarter starter) {
  const std::lock_guard lock(mutex_);
  starter_ = std::move(starter);
}

void WorkerPool::Serve() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    // An empty queue here means the pool is stopping; while tasks remain they are still taken,
    // even during shutdown.
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace Tavri::Client::Context
