#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/client/FriendlyFailureText.h"
#include "common/client/ResponseModelBase.h"
#include "common/client/ResultJson.h"

namespace Vorkel::Common::Http {

template <typename T = void>
class ResponseModel;

// The result of an operation without payload (written ResponseModel<>), and the home of the factories for
// ResponseModel<T>. Payloads are passed with an explicit T so that a text is never taken for a payload.
template <>
class ResponseModel<void> : public ResponseModelBase {
 public:
  static ResponseModel<> SuccessResponse();
  static ResponseModel<> ErrorResponse(std::optional<std::string> message);

  template <typename T>
  static ResponseModel<T> SuccessResponse(std::type_identity_t<T> data);
  // Data stays absent, so T needs no constructor without arguments.
  template <typename T>
  static ResponseModel<T> SuccessResponse();
  template <typename T>
  static ResponseModel<T> ErrorResponse(std::optional<std::string> message,
                                        std::optional<std::string> friendlyMessage);
  template <typename T>
  static ResponseModel<T> ErrorResponse(std::optional<std::string> message);
  // Whatever the other result's status, the wrapped result is a failure; the other's payload is not kept.
  template <typename T>
  static ResponseModel<T> ErrorResponse(const ResponseModelBase& other);
  template <typename T>
  static ResponseModel<T> ErrorResponse(const std::exception& failure);

  static ResponseModel<std::string> SuccessStringResponse(std::optional<std::string> text);
  static ResponseModel<std::string> SuccessStringResponse();
  static ResponseModel<std::string> ErrorStringResponse(std::optional<std::string> message);
};

// Carries the same fields as HttpResponseModel<T> but is a distinct type: the two never convert.
template <typename T>
class ResponseModel : public ResponseModel<void> {
 public:
  const std::optional<T>& Data() const { return data_; }
  void SetData(std::optional<T> data) { data_ = std::move(data); }

 private:
  std::optional<T> data_;
};

template <typename T>
ResponseModel<T> ResponseModel<void>::SuccessResponse(std::type_identity_t<T> data) {
  ResponseModel<T> result = SuccessResponse<T>();
  result.SetData(std::move(data));
  return result;
}

template <typename T>
ResponseModel<T> ResponseModel<void>::SuccessResponse() {
  return detail::SuccessWithEmptyTexts<ResponseModel<T>>();
}

template <typename T>
ResponseModel<T> ResponseModel<void>::ErrorResponse(std::optional<std::string> message,
                                                    std::optional<std::string> friendlyMessage) {
  return detail::Failure<ResponseModel<T>>(std::move(message), std::move(friendlyMessage));
}

template <typename T>
ResponseModel<T> ResponseModel<void>::ErrorResponse(std::optional<std::string> message) {
  return ErrorResponse<T>(std::move(message), std::nullopt);
}

template <typename T>
ResponseModel<T> ResponseModel<void>::ErrorResponse(const ResponseModelBase& other) {
  return ErrorResponse<T>(other.Message(), other.FriendlyMessage());
}

template <typename T>
ResponseModel<T> ResponseModel<void>::ErrorResponse(const std::exception& failure) {
  return ErrorResponse<T>(std::string(failure.what()), FriendlyFailureText::For(failure));
}

// A result without payload is written as its base: it has no Data member.
template <class Json, typename T>
requires(!std::is_void_v<T>) void to_json(Json& json, const ResponseModel<T>& result) {
  detail::WriteResultWithData(json, result);
}

template <class Json, typename T>
requires(!std::is_void_v<T>) void from_json(Json& json, ResponseModel<T>& result) {
  detail::ReadResultWithData(json, result);
}

}  // namespace Vorkel::Common::Http
