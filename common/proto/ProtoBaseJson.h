#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <type_traits>

#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Proto {

// A message inside a JSON document is one string holding the standard base64 of its encoding; no message is
// null.
template <Message T>
struct ProtoBaseJsonConverter {
  template <class Json>
  static void Write(Json& json, const std::optional<T>& message) {
    if (message) {
      json = ProtoBase::GetBase64String(*message);
    } else {
      json = nullptr;
    }
  }

  // A null, empty or blank string gives no message; a token that is not a string or null is a type_error of
  // the JSON library; text that is not base64 is a FormatError.
  template <class Json>
  static std::optional<T> Read(const Json& json) {
    if (json.is_null()) return std::nullopt;
    return ProtoBase::CreateFromBase64<T>(json.template get<std::string>());
  }
};

}  // namespace Vorkel::Common::Proto

namespace nlohmann {

template <class T>
struct adl_serializer<std::optional<T>, std::enable_if_t<std::is_base_of_v<google::protobuf::Message, T>>> {
  template <class Json>
  static void to_json(Json& json, const std::optional<T>& message) {
    Vorkel::Common::Proto::ProtoBaseJsonConverter<T>::Write(json, message);
  }
  template <class Json>
  static void from_json(const Json& json, std::optional<T>& message) {
    message = Vorkel::Common::Proto::ProtoBaseJsonConverter<T>::Read(json);
  }
};

}  // namespace nlohmann
