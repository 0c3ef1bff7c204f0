#pragma once

#include <string_view>

namespace Vorkel::Proto::DbConst {

// The status texts of an enclave request, as the enclave writes them into a response's status record.
struct EnclaveRequestStatus {
  static constexpr std::string_view Pending = "Pending";
  static constexpr std::string_view Approved = "Approved";
  static constexpr std::string_view Rejected = "Rejected";
};

}  // namespace Vorkel::Proto::DbConst
