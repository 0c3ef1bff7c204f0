#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/client/ResultJson.h"

namespace Vorkel::Common::Http {

// The outcome of an operation that can fail in ordinary use. Each text may be absent, which is distinct from
// the empty text: a new result has all three absent, while the factories' successes carry empty texts.
class ResponseModelBase {
 public:
  // Status texts shared with the relay service, which reports failures in its replies with them.
  static constexpr std::string_view ErrorStatus = "error";
  static constexpr std::string_view SecondErrorStatus = "failed";

  const std::optional<std::string>& Status() const { return status_; }
  void SetStatus(std::optional<std::string> status) { status_ = std::move(status); }

  const std::optional<std::string>& Message() const { return message_; }
  void SetMessage(std::optional<std::string> message) { message_ = std::move(message); }

  const std::optional<std::string>& FriendlyMessage() const { return friendlyMessage_; }
  void SetFriendlyMessage(std::optional<std::string> friendlyMessage) {
    friendlyMessage_ = std::move(friendlyMessage);
  }

  // Only ErrorStatus defeats success: a result carrying SecondErrorStatus is both a success and an error.
  bool IsSuccess() const;
  bool IsError() const;

  void SetError();
  void SetError(std::optional<std::string> message);
  void AddError(std::optional<std::string> message);
  void ThrowIfError() const;

 private:
  std::optional<std::string> status_;
  std::optional<std::string> message_;
  std::optional<std::string> friendlyMessage_;
};

template <class Json>
void to_json(Json& json, const ResponseModelBase& result) {
  json = Json::object();
  detail::WriteResultTexts(json, result);
}

template <class Json>
void from_json(const Json& json, ResponseModelBase& result) {
  detail::RequireJsonObject(json, "A result");
  ResponseModelBase read;
  detail::ReadResultTexts(json, read);
  result = std::move(read);
}

namespace detail {

template <class Result>
Result SuccessWithEmptyTexts() {
  Result result;
  result.SetStatus("");
  result.SetMessage("");
  result.SetFriendlyMessage("");
  return result;
}

template <class Result>
Result Failure(std::optional<std::string> message, std::optional<std::string> friendlyMessage) {
  Result result;
  result.SetStatus(std::string(ResponseModelBase::ErrorStatus));
  result.SetMessage(std::move(message));
  result.SetFriendlyMessage(std::move(friendlyMessage));
  return result;
}

}  // namespace detail

}  // namespace Vorkel::Common::Http
