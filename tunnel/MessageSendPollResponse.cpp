/*
 * Tells a relay time-out from other statuses; an absent status is not one.
 */
#include "tunnel/MessageSendPollResponse.h"

namespace Tavri::Tunnel::Shared::Models {

bool MessageSendPollResponse::IsTimeout() const { return status_ == TimeoutStatus; }

}  // namespace Tavri::Tunnel::Shared::Models
