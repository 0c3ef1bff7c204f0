#pragma once

#include <string_view>

// Texts that the desktop, the relay service and the phone's application must spell alike.
namespace Tavri::Tunnel::Shared::TunnelProtocol {

// Paths under the relay service's address.
inline constexpr std::string_view SendPollPath = "/api/tunnel/send-poll";
inline constexpr std::string_view ServiceStatusPath = "/api/tunnel/status";

// The relay's status for a send-and-poll exchange whose polling time-out ran out without a peer message.
inline constexpr std::string_view TimeoutStatus = "timeout";

}  // namespace Tavri::Tunnel::Shared::TunnelProtocol
