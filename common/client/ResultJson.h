#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

// Helpers shared by the JSON readers and writers of the result types. They are templates over the nlohmann
// JSON type so that writers keep member order with nlohmann::ordered_json.
namespace Vorkel::Common::Http::detail {

inline bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto a = static_cast<unsigned char>(left[i]);
    const auto b = static_cast<unsigned char>(right[i]);
    const auto lowerA = (a >= 'A' && a <= 'Z') ? a + ('a' - 'A') : a;
    const auto lowerB = (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b;
    if (lowerA != lowerB) {
      return false;
    }
  }
  return true;
}

// Services do not agree on the letter case of member names, so members are matched without regard to case.
// When several members match, the last one wins, as it would for a reader that assigns members as it meets
// them. Json may be const.
template <class Json>
Json* FindJsonMember(Json& object, std::string_view name) {
  Json* found = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (EqualsIgnoringCase(it.key(), name)) {
      found = &it.value();
    }
  }
  return found;
}

template <class Json>
void RequireJsonObject(const Json& json, std::string_view what) {
  if (!json.is_object()) {
    throw std::invalid_argument(std::string(what) + " must be a JSON object, but is " + json.type_name() +
                                ".");
  }
}

// A document the caller hands over non-const is read for the last time: its text moves out rather than being
// copied, which for a long one is most of a reply's size.
template <class Json>
std::optional<std::string> ReadJsonText(Json& object, std::string_view name) {
  Json* member = FindJsonMember(object, name);
  if (member == nullptr || member->is_null()) {
    return std::nullopt;
  }
  if (!member->is_string()) {
    throw std::invalid_argument("The member '" + std::string(name) + "' must be a text or null, but is " +
                                member->type_name() + ".");
  }
  if constexpr (std::is_const_v<Json>) {
    return member->template get<std::string>();
  } else {
    return std::move(member->template get_ref<std::string&>());
  }
}

template <class Json>
Json JsonText(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

template <class Json, class Result>
void WriteResultTexts(Json& json, const Result& result) {
  json["Status"] = JsonText<Json>(result.Status());
  json["Message"] = JsonText<Json>(result.Message());
  json["FriendlyMessage"] = JsonText<Json>(result.FriendlyMessage());
}

template <class Json, class Result>
void ReadResultTexts(Json& json, Result& result) {
  result.SetStatus(ReadJsonText(json, "Status"));
  result.SetMessage(ReadJsonText(json, "Message"));
  result.SetFriendlyMessage(ReadJsonText(json, "FriendlyMessage"));
}

// Payloads whose JSON form has its own way of saying "none" (protobuf records: a blank string) are read and
// written through std::optional, so that an absent payload and an empty record stay apart.
template <class Json, class T>
concept HasOptionalJsonForm = requires(const Json& in, Json& out, std::optional<T>& value) {
  nlohmann::adl_serializer<std::optional<T>>::from_json(in, value);
  nlohmann::adl_serializer<std::optional<T>>::to_json(out, value);
};

template <class Json, class Result>
void WriteResultWithData(Json& json, const Result& result) {
  using Payload = typename std::remove_cvref_t<decltype(result.Data())>::value_type;
  json = Json::object();
  if constexpr (HasOptionalJsonForm<Json, Payload>) {
    json["Data"] = Json(result.Data());
  } else {
    json["Data"] = result.Data() ? Json(*result.Data()) : Json(nullptr);
  }
  WriteResultTexts(json, result);
}

// A payload with a reader of its own is read from the document as it was handed over, so that a non-const one
// gives up its texts to the payload.
template <class Payload, class Json>
Payload ReadPayload(Json& json) {
  if constexpr (!std::is_const_v<Json> && requires(Payload & payload) { from_json(json, payload); }) {
    Payload payload;
    from_json(json, payload);
    return payload;
  } else {
    return json.template get<Payload>();
  }
}

// The whole result is read before the target is touched, so a failed read leaves the target as it was. A
// non-const json is drained.
template <class Json, class Result>
void ReadResultWithData(Json& json, Result& result) {
  RequireJsonObject(json, "A result");
  Result read;
  ReadResultTexts(json, read);
  Json* data = FindJsonMember(json, "Data");
  if (data != nullptr && !data->is_null()) {
    using Payload = typename std::remove_cvref_t<decltype(read.Data())>::value_type;
    try {
      if constexpr (HasOptionalJsonForm<Json, Payload>) {
        read.SetData(data->template get<std::optional<Payload>>());
      } else {
        read.SetData(ReadPayload<Payload>(*data));
      }
    } catch (const typename Json::exception& failure) {
      // The JSON library's own messages do not say where in the reply the fault was.
      throw std::invalid_argument(std::string("The member 'Data' could not be read: ") + failure.what());
    }
  }
  result = std::move(read);
}

}  // namespace Vorkel::Common::Http::detail
