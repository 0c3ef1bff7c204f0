#pragma once

#include <optional>
#include <utility>

#include "common/client/ResponseModelBase.h"
#include "common/client/ResultJson.h"

namespace Vorkel::Common::Http {

// A result with a payload, and the envelope in which an HTTP JSON service answers. Data is absent when the
// operation produced no payload.
template <typename T>
class HttpResponseModel : public ResponseModelBase {
 public:
  const std::optional<T>& Data() const { return data_; }
  void SetData(std::optional<T> data) { data_ = std::move(data); }
  // Moves the payload out and leaves the result without one, so that a payload holding secrets is not copied.
  std::optional<T> TakeData() { return std::exchange(data_, std::nullopt); }

 private:
  std::optional<T> data_;
};

// The payload is written and read through the to_json/from_json that nlohmann's lookup finds for T.
template <class Json, typename T>
void to_json(Json& json, const HttpResponseModel<T>& result) {
  detail::WriteResultWithData(json, result);
}

template <class Json, typename T>
void from_json(Json& json, HttpResponseModel<T>& result) {
  detail::ReadResultWithData(json, result);
}

}  // namespace Vorkel::Common::Http
