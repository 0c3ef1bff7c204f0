#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string_view>

#include "common/crypto/StringExtensions.h"

namespace Vorkel::Common::Client::Extensions {

// Raised by an operation that was cancelled, so that a finished task can tell cancellation from failure.
class OperationCanceledError : public std::runtime_error {
 public:
  OperationCanceledError() : std::runtime_error("The operation was cancelled.") {}
};

struct TaskExtensions {
  // Finished, and neither failed nor cancelled; false while it still runs.
  template <class T>
  static bool IsCompletedSuccessfully(const std::shared_future<T>& task) {
    if (!task.valid() || task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
      task.get();
      return true;
    } catch (...) {
      return false;
    }
  }

  static std::optional<Common::Extensions::Guid> ToGuidNull(std::optional<std::string_view> text) {
    return Common::Extensions::StringExtensions::ToGuidNull(text);
  }
  static Common::Extensions::Guid ToGuid(std::optional<std::string_view> text) {
    return Common::Extensions::StringExtensions::ToGuid(text);
  }
  static std::optional<Bytes> ToByteArray64(std::optional<std::string_view> text) {
    return Common::Extensions::StringExtensions::ToByteArray64(text);
  }
};

}  // namespace Vorkel::Common::Client::Extensions
