#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "session/IUserInteraction.h"

namespace Vorkel::Common::Client::UI {

// The one-shot completion behind a wait for the user's text. The QR window's Continue completes it with the
// text; every other way of closing the window must complete it with Cancel, so that the waiting session
// always goes on. A new wait ends an earlier one that is still pending as cancelled, and so does the
// completion's end.
class UserInputCompletion {
 public:
  using Result = IUserInteraction::InputResult;

  static constexpr std::string_view CancelledText = "The input was cancelled.";

  UserInputCompletion() = default;
  ~UserInputCompletion();
  UserInputCompletion(const UserInputCompletion&) = delete;
  UserInputCompletion& operator=(const UserInputCompletion&) = delete;

  QCoro::Task<Result> WaitAsync();
  // Each is false when no wait is pending, and then changes nothing. The waiting coroutine resumes inside the
  // call.
  bool Continue(std::string text);
  bool Cancel();
  bool IsPending() const;

 private:
  struct Wait {
    std::optional<Result> result;
    std::coroutine_handle<> waiter;
  };

  // Forgets the coroutine if it goes away while suspended, so that a late completion does not resume it.
  struct Awaiter {
    std::shared_ptr<Wait> wait;
    bool await_ready() const noexcept { return wait->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
    Result await_resume() { return std::move(*wait->result); }
    ~Awaiter() { wait->waiter = nullptr; }
  };

  bool Complete(Result result);

  std::shared_ptr<Wait> pending_;
};

}  // namespace Vorkel::Common::Client::UI
