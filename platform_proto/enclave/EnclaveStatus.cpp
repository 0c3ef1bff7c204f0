/*
 * Classifies an enclave request as approved, pending or rejected by comparing its status text with
 * shared constants; a text that equals none of them makes all three tests false, so one false
 * answer does not imply another state.
 */
#include "platform_proto/enclave/EnclaveStatus.h"

#include "platform_proto/db_const/EnclaveRequestStatus.h"

namespace Vorkel::Proto::Enclave::Records {

using DbConst::EnclaveRequestStatus;

bool EnclaveStatus::IsApproved(const Enclave::EnclaveStatus& status) {
  return status.status() == EnclaveRequestStatus::Approved;
}

bool EnclaveStatus::IsPending(const Enclave::EnclaveStatus& status) {
  return status.status() == EnclaveRequestStatus::Pending;
}

bool EnclaveStatus::IsRejected(const Enclave::EnclaveStatus& status) {
  return status.status() == EnclaveRequestStatus::Rejected;
}

}  // namespace Vorkel::Proto::Enclave::Records
