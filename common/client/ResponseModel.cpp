/*
 * Builds the results that need no type argument: outcomes without a payload and outcomes whose
 * payload is a std::string. The string factories start from the header's templates and then fill
 * in the data.
 */
#include "common/client/ResponseModel.h"

namespace Vorkel::Common::Http {

ResponseModel<> ResponseModel<void>::SuccessResponse() {
  return detail::SuccessWithEmptyTexts<ResponseModel<>>();
}

ResponseModel<> ResponseModel<void>::ErrorResponse(std::optional<std::string> message) {
  // The friendly text is empty here, whereas ErrorResponse<T>(message) leaves it absent.
  return detail::Failure<ResponseModel<>>(std::move(message), "");
}

ResponseModel<std::string> ResponseModel<void>::SuccessStringResponse(std::optional<std::string> text) {
  ResponseModel<std::string> result = SuccessResponse<std::string>();
  result.SetData(std::move(text));
  return result;
}

ResponseModel<std::string> ResponseModel<void>::SuccessStringResponse() {
  return SuccessStringResponse(std::nullopt);
}

ResponseModel<std::string> ResponseModel<void>::ErrorStringResponse(std::optional<std::string> message) {
  // The message is passed as a copy because the next line moves it into the data.
  ResponseModel<std::string> result = ErrorResponse<std::string>(message);
  result.SetData(std::move(message));
  return result;
}

}  // namespace Vorkel::Common::Http
