#pragma once

#include "platform_proto/enclave/EnclaveStatus.pb.h"

namespace Vorkel::Proto::Enclave::Records {

// Each test compares the status text alone, exactly: case, white space and the other fields play no part.
struct EnclaveStatus {
  static bool IsApproved(const Enclave::EnclaveStatus& status);
  static bool IsPending(const Enclave::EnclaveStatus& status);
  static bool IsRejected(const Enclave::EnclaveStatus& status);
};

}  // namespace Vorkel::Proto::Enclave::Records
