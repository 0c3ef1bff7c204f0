#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/proto/Errors.h"
#include "common/proto/ProtoBase.h"
#include "platform_proto/enclave/EnclaveStatus.h"
#include "platform_proto/enclave/ExistingUserEmailResponse.pb.h"
#include "platform_proto/enclave/NewUserCertifyResponse.pb.h"

namespace Vorkel::Proto::Enclave {

// The enclave's responses carry their status record in a field of their own. The response types specialise
// this with true; for any other record the status operations fail at run time, as a base class that leaves
// them to its derived types would.
template <class T>
inline constexpr bool kIsEnclaveResponse = false;
template <>
inline constexpr bool kIsEnclaveResponse<ExistingUserEmailResponse> = true;
template <>
inline constexpr bool kIsEnclaveResponse<NewUserCertifyResponse> = true;

// Reads and tests the status record of an enclave response. A delayed response is one whose status carries a
// non-blank request id; a fast one is delayed with a fast-response value above 0.
struct EnclaveResponseBase {
  // A copy of the status record, none when the response has none. A copy taken earlier keeps its values when
  // the status is replaced.
  template <Common::Proto::Message T>
  static std::optional<EnclaveStatus> GetEnclaveStatus(const T& response) {
    if constexpr (kIsEnclaveResponse<T>) {
      if (!response.has_enclave_status()) return std::nullopt;
      return response.enclave_status();
    } else {
      ThrowNotImplemented();
    }
  }

  // Stores a copy of the given record; none removes the status.
  template <Common::Proto::Message T>
  static void SetEnclaveStatus(T& response, const std::optional<EnclaveStatus>& status) {
    if constexpr (kIsEnclaveResponse<T>) {
      if (status) {
        *response.mutable_enclave_status() = *status;
      } else {
        response.clear_enclave_status();
      }
    } else {
      ThrowNotImplemented();
    }
  }

  // Replaces the status whole with a new record. An absent request id is an ArgumentNullError and leaves the
  // response as it was; absent status and message texts become empty texts.
  template <Common::Proto::Message T>
  static void SetEnclaveStatus(T& response, std::optional<std::string_view> enclaveRequestId,
                               int32_t fastResponse, std::optional<std::string_view> status,
                               std::optional<std::string_view> message) {
    SetEnclaveStatus(
        response, std::optional<EnclaveStatus>(NewStatus(enclaveRequestId, fastResponse, status, message)));
  }

  template <Common::Proto::Message T>
  static bool IsDelayedResponse(const T& response) {
    return IsDelayed(GetEnclaveStatus(response));
  }

  template <Common::Proto::Message T>
  static bool IsFastResponse(const T& response) {
    const auto status = GetEnclaveStatus(response);
    return IsDelayed(status) && status->fast_response() > 0;
  }

  template <Common::Proto::Message T>
  static bool IsApproved(const T& response) {
    const auto status = GetEnclaveStatus(response);
    return status && Records::EnclaveStatus::IsApproved(*status);
  }

  template <Common::Proto::Message T>
  static bool IsPending(const T& response) {
    const auto status = GetEnclaveStatus(response);
    return status && Records::EnclaveStatus::IsPending(*status);
  }

  template <Common::Proto::Message T>
  static bool IsRejected(const T& response) {
    const auto status = GetEnclaveStatus(response);
    return status && Records::EnclaveStatus::IsRejected(*status);
  }

 private:
  static EnclaveStatus NewStatus(std::optional<std::string_view> enclaveRequestId, int32_t fastResponse,
                                 std::optional<std::string_view> status,
                                 std::optional<std::string_view> message);
  static bool IsDelayed(const std::optional<EnclaveStatus>& status);
  [[noreturn]] static void ThrowNotImplemented();
};

}  // namespace Vorkel::Proto::Enclave
