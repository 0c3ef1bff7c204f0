#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace Tavri::App::PasswordManager::Components {

// A value that becomes known once and that any number of coroutines can wait for. The first Set decides the
// value; later ones change nothing. Waiters resume inside Set. A waiter that goes away while suspended is
// forgotten, so a late Set never resumes a destroyed coroutine.
template <class T>
class OneShot {
 public:
  OneShot() : state_(std::make_shared<State>()) {}

  bool IsSet() const { return state_->value.has_value(); }

  bool Set(T value) {
    if (state_->value) {
      return false;
    }
    const std::shared_ptr<State> state = state_;
    state->value = std::move(value);
    std::vector<std::coroutine_handle<>> waiters = std::exchange(state->waiters, {});
    for (std::coroutine_handle<>& waiter : waiters) {
      if (waiter) {
        waiter.resume();
      }
    }
    return true;
  }

  QCoro::Task<T> WaitAsync() const {
    // A named awaiter: g++ 12 may destroy a temporary one twice inside a co_await expression.
    Awaiter awaiter{state_};
    T value = co_await awaiter;
    co_return value;
  }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

  struct Awaiter {
    std::shared_ptr<State> state;
    std::size_t slot = 0;
    bool suspended = false;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) {
      slot = state->waiters.size();
      state->waiters.push_back(handle);
      suspended = true;
    }
    T await_resume() { return *state->value; }
    ~Awaiter() {
      if (suspended && slot < state->waiters.size()) {
        state->waiters[slot] = nullptr;
      }
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace Tavri::App::PasswordManager::Components
