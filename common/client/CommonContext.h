/*
 * Builds success and failure results in two families: the factories with a T return
 * HttpResponseModel<T>, the Np ones and those without a T return ResponseModel. Within the first
 * family, a message, an exception or another result is reduced to a message and a friendly
 * message, and the two-text ErrorResponse<T> makes the failure from them. The Np templates hand
 * their arguments straight to the static factories of ResponseModel<>. Template bodies follow the
 * class because callers instantiate them with their own T.
 */
#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/client/FriendlyFailureText.h"
#include "common/client/HttpResponseModel.h"
#include "common/client/ResponseModel.h"
#include "common/client/ResponseModelBase.h"
#include "common/client/StringResponse.h"

namespace Vorkel::Common::Client::Api {

// The base of every object that reports outcomes as results (the session, the API clients, discovery): it
// holds no state, only the factories, which derived objects call on themselves. Payloads are passed with an
// explicit T so that a text is never taken for a payload.
class CommonContext {
 public:
  Http::ResponseModel<> SuccessResponse() const;
  Http::ResponseModel<> SuccessResponse(std::optional<std::string> message) const;
  Http::ResponseModel<> ErrorResponse(std::optional<std::string> message) const;
  Http::ResponseModel<> ErrorResponse(const std::exception& failure) const;
  // The static forms need a name of their own: C++ does not allow a static and a non-static member
  // function with the same name and parameter list.
  static Http::ResponseModel<> SuccessResponse2();
  static Http::ResponseModel<> ErrorResponse2(std::optional<std::string> message);

  // type_identity_t keeps T from being deduced from the argument. A call without <T> therefore
  // cannot pick this overload, and a plain text goes to the message overload instead.
  template <typename T>
  static Http::HttpResponseModel<T> SuccessResponse(std::type_identity_t<T> data);
  // Only for a T that can be built without arguments; any other T needs the overload that takes
  // the data.
  template <typename T>
  requires std::default_initializable<T> Http::HttpResponseModel<T> SuccessResponse()
  const;
  template <typename T>
  static Http::HttpResponseModel<T> ErrorResponse(std::optional<std::string> message,
                                                  std::optional<std::string> friendlyMessage);
  template <typename T>
  static Http::HttpResponseModel<T> ErrorResponse(std::optional<std::string> message);
  // Whatever the other result's status, the wrapped result is a failure; the other's payload is not kept.
  template <typename T>
  Http::HttpResponseModel<T> ErrorResponse(const Http::ResponseModelBase& other) const;
  // Also chooses a friendly message for the failure, which the overload without a T does not.
  template <typename T>
  Http::HttpResponseModel<T> ErrorResponse(const std::exception& failure) const;

  static Http::HttpResponseModel<Http::StringResponse> SuccessStringResponse(std::optional<std::string> text);
  static Http::HttpResponseModel<Http::StringResponse> SuccessStringResponse();
  static Http::HttpResponseModel<Http::StringResponse> ErrorStringResponse(
      std::optional<std::string> message);
  static Http::StringResponse GetStringResponse(std::optional<std::string> text);

  // The Np factories build ResponseModel<T>, whose string results carry the text itself as Data.
  template <typename T>
  static Http::ResponseModel<T> NpSuccessResponse(std::type_identity_t<T> data);
  // Leaves the data absent, whereas SuccessResponse<T>() stores a newly built T.
  template <typename T>
  static Http::ResponseModel<T> NpSuccessResponse();
  template <typename T>
  static Http::ResponseModel<T> NpErrorResponse(std::optional<std::string> message,
                                                std::optional<std::string> friendlyMessage);
  template <typename T>
  static Http::ResponseModel<T> NpErrorResponse(std::optional<std::string> message);
  template <typename T>
  static Http::ResponseModel<T> NpErrorResponse(const Http::ResponseModelBase& other);
  template <typename T>
  static Http::ResponseModel<T> NpErrorResponse(const std::exception& failure);
  static Http::ResponseModel<std::string> NpSuccessStringResponse(std::optional<std::string> text);
  static Http::ResponseModel<std::string> NpSuccessStringResponse();
  // The message becomes the data as well, so a caller that reads only Data still gets the failure
  // text.
  static Http::ResponseModel<std::string> NpErrorStringResponse(std::optional<std::string> message);

  // One console line: local date and time, a separator, the message.
  void LogDebug(std::string_view message) const;
};

template <typename T>
Http::HttpResponseModel<T> CommonContext::SuccessResponse(std::type_identity_t<T> data) {
  // Status, message and friendly message start as empty texts, not absent ones; only the data is
  // left to fill in.
  auto result = Http::detail::SuccessWithEmptyTexts<Http::HttpResponseModel<T>>();
  result.SetData(std::move(data));
  return result;
}

// T{} value-initializes the payload: an int becomes 0, and a struct keeps the defaults of its
// members.
template <typename T>
requires std::default_initializable<T> Http::HttpResponseModel<T> CommonContext::SuccessResponse()
const { return SuccessResponse<T>(T{}); }

template <typename T>
Http::HttpResponseModel<T> CommonContext::ErrorResponse(std::optional<std::string> message,
                                                        std::optional<std::string> friendlyMessage) {
  return Http::detail::Failure<Http::HttpResponseModel<T>>(std::move(message), std::move(friendlyMessage));
}

template <typename T>
Http::HttpResponseModel<T> CommonContext::ErrorResponse(std::optional<std::string> message) {
  // The friendly message stays absent here, which is different from an empty one.
  return ErrorResponse<T>(std::move(message), std::nullopt);
}

template <typename T>
Http::HttpResponseModel<T> CommonContext::ErrorResponse(const Http::ResponseModelBase& other) const {
  // Only the two texts are read, never the status, so wrapping a success with the message "done"
  // gives a failure with the message "done". Taking the base type lets results of any payload type
  // be wrapped, and absent texts stay absent.
  return ErrorResponse<T>(other.Message(), other.FriendlyMessage());
}

template <typename T>
Http::HttpResponseModel<T> CommonContext::ErrorResponse(const std::exception& failure) const {
  // The exception goes on by reference, so its real type is still there when the friendly text is
  // chosen; a copy as std::exception would lose it.
  return ErrorResponse<T>(std::string(failure.what()), Http::FriendlyFailureText::For(failure));
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpSuccessResponse(std::type_identity_t<T> data) {
  return Http::ResponseModel<>::SuccessResponse<T>(std::move(data));
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpSuccessResponse() {
  return Http::ResponseModel<>::SuccessResponse<T>();
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpErrorResponse(std::optional<std::string> message,
                                                      std::optional<std::string> friendlyMessage) {
  return Http::ResponseModel<>::ErrorResponse<T>(std::move(message), std::move(friendlyMessage));
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpErrorResponse(std::optional<std::string> message) {
  return Http::ResponseModel<>::ErrorResponse<T>(std::move(message));
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpErrorResponse(const Http::ResponseModelBase& other) {
  // The other result is passed on whole, and ResponseModel<> decides what to take over from it.
  return Http::ResponseModel<>::ErrorResponse<T>(other);
}

template <typename T>
Http::ResponseModel<T> CommonContext::NpErrorResponse(const std::exception& failure) {
  return Http::ResponseModel<>::ErrorResponse<T>(failure);
}

}  // namespace Vorkel::Common::Client::Api
