/*
 * Holds one optional text as a payload and converts it to and from a JSON object with the member
 * StringValue, where an absent text is written as null.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "common/client/ResultJson.h"

namespace Vorkel::Common::Http {

class StringResponse {
 public:
  const std::optional<std::string>& StringValue() const { return stringValue_; }
  void SetStringValue(std::optional<std::string> stringValue) { stringValue_ = std::move(stringValue); }

 private:
  std::optional<std::string> stringValue_;
};

template <class Json>
void to_json(Json& json, const StringResponse& response) {
  json = Json::object();
  json["StringValue"] = detail::JsonText<Json>(response.StringValue());
}

template <class Json>
void from_json(const Json& json, StringResponse& response) {
  detail::RequireJsonObject(json, "A string response");
  // A missing or null member clears an earlier value; a member of another type throws before the
  // setter runs.
  response.SetStringValue(detail::ReadJsonText(json, "StringValue"));
}

}  // namespace Vorkel::Common::Http
