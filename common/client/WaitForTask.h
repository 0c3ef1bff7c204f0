#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <QEventLoop>

namespace Vorkel::Common::Client::Api {

// Runs the event loop until the task has finished and hands back its value or rethrows its failure. QCoro's
// own waitFor never returns when the task throws, and needs a value type with a default constructor.
template <typename T>
T WaitForTask(QCoro::Task<T> task) {
  QEventLoop loop;
  std::optional<T> value;
  std::exception_ptr failure;
  bool finished = false;
  auto run = [&]() -> QCoro::Task<> {
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    loop.quit();
  };
  auto running = run();
  if (!finished) {
    loop.exec();
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  return std::move(*value);
}

}  // namespace Vorkel::Common::Client::Api
