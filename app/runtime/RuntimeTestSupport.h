#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "app/runtime/IPageSink.h"

namespace Tavri::App::PasswordManager::Components::Testing {

// The page as the tests see it: it keeps every patch.
class RecordingPage : public IPageSink {
 public:
  void SendPatch(const nlohmann::json& patch) override { patches.push_back(patch); }
  std::vector<nlohmann::json> patches;
};

// Runs the event loop until the condition holds or the time is up; whether it holds.
inline bool RunUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Waits for a task on the event loop and gives its value.
template <class T>
T Await(QCoro::Task<T> task, int timeoutMs = 5000) {
  std::optional<T> value;
  auto run = [](QCoro::Task<T> inner, std::optional<T>& out) -> QCoro::Task<> {
    out = co_await std::move(inner);
  };
  auto runner = run(std::move(task), value);
  EXPECT_TRUE(RunUntil([&value] { return value.has_value(); }, timeoutMs));
  return std::move(*value);
}

inline void Await(QCoro::Task<> task, int timeoutMs = 5000) {
  bool done = false;
  auto run = [](QCoro::Task<> inner, bool& out) -> QCoro::Task<> {
    co_await std::move(inner);
    out = true;
  };
  auto runner = run(std::move(task), done);
  EXPECT_TRUE(RunUntil([&done] { return done; }, timeoutMs));
}

}  // namespace Tavri::App::PasswordManager::Components::Testing
