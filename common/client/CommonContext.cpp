/*
 * Builds results that carry no payload or a text, and writes console log lines. The overloads lead
 * into each other until a call reaches the static factories of ResponseModel<>, or the header's
 * templates for results that hold a StringResponse. Optional texts come in by value and are moved
 * onward, except where one text is needed twice. Nothing here keeps state between calls.
 */
#include "common/client/CommonContext.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace Vorkel::Common::Client::Api {

namespace {

constexpr std::string_view kLogSeparator = " | ";

std::string LocalDateTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills the caller's struct, while localtime would share one static buffer between
  // threads.
  localtime_r(&now, &local);
  char text[32];
  // A four-digit year gives 19 characters, which fit with their terminator; strftime returns 0
  // when the text does not fit.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

}  // namespace

// Passes an empty text, so the message is present but empty rather than absent.
Http::ResponseModel<> CommonContext::SuccessResponse() const { return SuccessResponse(""); }

Http::ResponseModel<> CommonContext::SuccessResponse(std::optional<std::string> message) const {
  auto result = Http::ResponseModel<>::SuccessResponse();
  result.SetMessage(std::move(message));
  return result;
}

Http::ResponseModel<> CommonContext::ErrorResponse(std::optional<std::string> message) const {
  return Http::ResponseModel<>::ErrorResponse(std::move(message));
}

Http::ResponseModel<> CommonContext::ErrorResponse(const std::exception& failure) const {
  return ErrorResponse(std::string(failure.what()));
}

Http::ResponseModel<> CommonContext::SuccessResponse2() { return Http::ResponseModel<>::SuccessResponse(); }

Http::ResponseModel<> CommonContext::ErrorResponse2(std::optional<std::string> message) {
  return Http::ResponseModel<>::ErrorResponse(std::move(message));
}

Http::HttpResponseModel<Http::StringResponse> CommonContext::SuccessStringResponse(
    std::optional<std::string> text) {
  return SuccessResponse<Http::StringResponse>(GetStringResponse(std::move(text)));
}

Http::HttpResponseModel<Http::StringResponse> CommonContext::SuccessStringResponse() {
  return SuccessStringResponse(std::nullopt);
}

Http::HttpResponseModel<Http::StringResponse> CommonContext::ErrorStringResponse(
    std::optional<std::string> message) {
  // The message is copied here because the next step moves it into the payload:
  // ErrorStringResponse("bad") holds "bad" both as message and as data.
  auto result = ErrorResponse<Http::StringResponse>(message);
  result.SetData(GetStringResponse(std::move(message)));
  return result;
}

Http::StringResponse CommonContext::GetStringResponse(std::optional<std::string> text) {
  Http::StringResponse response;
  response.SetStringValue(std::move(text));
  return response;
}

Http::ResponseModel<std::string> CommonContext::NpSuccessStringResponse(std::optional<std::string> text) {
  return Http::ResponseModel<>::SuccessStringResponse(std::move(text));
}

Http::ResponseModel<std::string> CommonContext::NpSuccessStringResponse() {
  return Http::ResponseModel<>::SuccessStringResponse();
}

Http::ResponseModel<std::string> CommonContext::NpErrorStringResponse(std::optional<std::string> message) {
  return Http::ResponseModel<>::ErrorStringResponse(std::move(message));
}

void CommonContext::LogDebug(std::string_view message) const {
  // One write per line keeps lines whole when several sources log at once.
  std::string line = LocalDateTimeNow();
  line.append(kLogSeparator);
  line.append(message);
  line.push_back('\n');
  // Flushing shows the line at once even when the output is buffered.
  std::cout << line << std::flush;
}

}  // namespace Vorkel::Common::Client::Api
