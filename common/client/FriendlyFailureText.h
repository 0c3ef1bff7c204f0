#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace Vorkel::Common::Http {

// The text shown to the user when an operation fails with an exception; the technical message goes elsewhere.
class FriendlyFailureText {
 public:
  static constexpr std::string_view TimedOut = "The service did not answer in time. Please try again later.";
  static constexpr std::string_view Cancelled = "The request was cancelled.";
  static constexpr std::string_view Other = "The request could not be completed. Please try again.";

  static std::string For(const std::exception& failure);
};

}  // namespace Vorkel::Common::Http
