#pragma once

#include <openssl/crypto.h>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "session/WorkerPool.h"

namespace Tavri::Client::Context {

// Runs the function on a worker pool (the global one unless given) and resumes the awaiting coroutine on its
// own thread with the function's value, or rethrows the function's exception there. The function must not
// touch anything that the calling thread may change meanwhile: hand it copies.
template <class Function>
auto RunOnWorker(Function function, WorkerPool* pool = &WorkerPool::Global())
    -> QCoro::Task<std::invoke_result_t<Function&>> {
  using T = std::invoke_result_t<Function&>;
  // std::function, which the pool takes, needs a copyable callable; the promise itself is move-only.
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  pool->Start([promise, function = std::move(function), caller = std::this_thread::get_id()]() mutable {
    promise->start();
    try {
      promise->addResult(function());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    // The global pool's threads outlive main(). Left to the thread's end, OpenSSL's state of this thread
    // (random generators, error queue) would be freed by a thread that ends while OpenSSL's exit handler
    // frees the same state, twice, or not at all. Each task on a worker gives it back instead.
    if (std::this_thread::get_id() != caller) OPENSSL_thread_stop();
    promise->finish();
  });
  co_return co_await future;
}

}  // namespace Tavri::Client::Context
