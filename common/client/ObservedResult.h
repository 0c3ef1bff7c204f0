/*
 * Each Observe overload copies the three texts through the common base, then adds the data where
 * the result has any. The outcome is a plain value that tests can compare with == and GoogleTest
 * can print.
 */
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "common/client/HttpResponseModel.h"
#include "common/client/ResponseModel.h"
#include "common/client/ResponseModelBase.h"
#include "common/client/StringResponse.h"

// Test support: reduces results of different types to one comparable value, so that factories can be checked
// from one table of cases.
namespace Vorkel::Common::Http::test_support {

// hasData is kept apart from dataText because data may be present while its text is absent;
// without the flag that would compare equal to having no data.
struct ObservedResult {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> friendlyMessage;
  bool hasData = false;
  std::optional<std::string> dataText;

  bool operator==(const ObservedResult&) const = default;
};

// Builds a result without data; WithData turns it into one that has some.
inline ObservedResult Texts(std::optional<std::string> status, std::optional<std::string> message,
                            std::optional<std::string> friendlyMessage) {
  return {std::move(status), std::move(message), std::move(friendlyMessage), false, std::nullopt};
}

inline ObservedResult WithData(ObservedResult observed, std::optional<std::string> dataText) {
  observed.hasData = true;
  observed.dataText = std::move(dataText);
  return observed;
}

inline ObservedResult Observe(const ResponseModelBase& result) {
  return Texts(result.Status(), result.Message(), result.FriendlyMessage());
}

template <class Result>
ObservedResult ObserveStringResponse(const Result& result) {
  // The cast picks the overload for the base, which reads only the three shared texts.
  ObservedResult observed = Observe(static_cast<const ResponseModelBase&>(result));
  return result.Data() ? WithData(observed, result.Data()->StringValue()) : observed;
}

inline ObservedResult Observe(const HttpResponseModel<StringResponse>& result) {
  return ObserveStringResponse(result);
}

inline ObservedResult Observe(const ResponseModel<StringResponse>& result) {
  return ObserveStringResponse(result);
}

inline ObservedResult Observe(const ResponseModel<std::string>& result) {
  // Without the cast, overload resolution would choose this same function and it would call itself
  // without end.
  ObservedResult observed = Observe(static_cast<const ResponseModelBase&>(result));
  return result.Data() ? WithData(observed, result.Data()) : observed;
}

// The quotes keep an empty text, printed as "", apart from an absent one.
inline void PrintText(const std::optional<std::string>& text, std::ostream* out) {
  if (text) {
    *out << '"' << *text << '"';
  } else {
    *out << "absent";
  }
}

// Must stay in the namespace of ObservedResult, where GoogleTest looks it up. "Data absent" and
// "no Data" are different outcomes here, as they are in the comparison.
inline void PrintTo(const ObservedResult& observed, std::ostream* out) {
  *out << "{Status ";
  PrintText(observed.status, out);
  *out << ", Message ";
  PrintText(observed.message, out);
  *out << ", FriendlyMessage ";
  PrintText(observed.friendlyMessage, out);
  if (observed.hasData) {
    *out << ", Data ";
    PrintText(observed.dataText, out);
  } else {
    *out << ", no Data";
  }
  *out << '}';
}

}  // namespace Vorkel::Common::Http::test_support
