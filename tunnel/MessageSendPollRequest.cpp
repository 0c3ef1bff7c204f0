/*
 * Tells whether a request carries a message, judged by presence and not by content.
 */
#include "tunnel/MessageSendPollRequest.h"

namespace Tavri::Tunnel::Shared::Models {

bool MessageSendPollRequest::HasMessageToSend() const { return message_.has_value(); }

}  // namespace Tavri::Tunnel::Shared::Models
