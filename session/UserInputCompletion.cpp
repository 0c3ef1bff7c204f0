/*
 * Lets a coroutine sleep until a result arrives, through a small state shared by the completion
 * and the awaiter. WaitAsync installs a fresh state and suspends; Continue and Cancel both go
 * through Complete, which stores the result before it resumes the waiter.
 */
#include "session/UserInputCompletion.h"

#include <utility>

#include "common/client/CommonContext.h"

namespace Vorkel::Common::Client::UI {

using Api::CommonContext;

UserInputCompletion::~UserInputCompletion() { Cancel(); }

QCoro::Task<UserInputCompletion::Result> UserInputCompletion::WaitAsync() {
  Cancel();
  pending_ = std::make_shared<Wait>();
  // A named awaiter: g++ 12 may destroy a temporary one twice inside a co_await expression.
  Awaiter awaiter{pending_};
  Result result = co_await awaiter;
  co_return result;
}

bool UserInputCompletion::Continue(std::string text) {
  Http::StringResponse response;
  response.SetStringValue(std::move(text));
  return Complete(CommonContext::SuccessResponse<Http::StringResponse>(std::move(response)));
}

bool UserInputCompletion::Cancel() {
  return Complete(CommonContext::ErrorResponse<Http::StringResponse>(std::string(CancelledText)));
}

bool UserInputCompletion::IsPending() const { return pending_ && !pending_->result; }

bool UserInputCompletion::Complete(Result result) {
  if (!IsPending()) {
    return false;
  }
  // Detached before the resume, because the resumed coroutine may start a new wait or destroy this
  // object; from here on only the local pointer is used.
  const std::shared_ptr<Wait> wait = std::exchange(pending_, nullptr);
  wait->result = std::move(result);
  if (const std::coroutine_handle<> waiter = std::exchange(wait->waiter, nullptr)) {
    waiter.resume();
  }
  return true;
}

}  // namespace Vorkel::Common::Client::UI
