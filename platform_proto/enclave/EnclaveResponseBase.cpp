/*
 * Holds the parts of the status handling that do not depend on the response type: building a
 * status record, testing its request id and raising the error for other records.
 */
#include "platform_proto/enclave/EnclaveResponseBase.h"

#include <string>

#include "common/proto/UnicodeText.h"

namespace Vorkel::Proto::Enclave {

EnclaveStatus EnclaveResponseBase::NewStatus(std::optional<std::string_view> enclaveRequestId,
                                             int32_t fastResponse, std::optional<std::string_view> status,
                                             std::optional<std::string_view> message) {
  // Thrown before the caller's response is touched, which is why a refused call leaves the old
  // status in place.
  if (!enclaveRequestId) throw Common::ArgumentNullError("An enclave status needs a request id.");
  EnclaveStatus record;
  record.set_enclave_request_id(std::string(*enclaveRequestId));
  record.set_fast_response(fastResponse);
  record.set_status(std::string(status.value_or("")));
  record.set_message(std::string(message.value_or("")));
  return record;
}

bool EnclaveResponseBase::IsDelayed(const std::optional<EnclaveStatus>& status) {
  // The order matters: the request id is read only once the status is known to be there.
  return status && !Common::UnicodeText::IsBlank(status->enclave_request_id());
}

void EnclaveResponseBase::ThrowNotImplemented() {
  throw Common::NotImplementedError("This record is no enclave response and carries no enclave status.");
}

}  // namespace Vorkel::Proto::Enclave
