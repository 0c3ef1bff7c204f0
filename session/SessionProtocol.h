#pragma once

#include <string_view>

#include "tunnel/TunnelMessageType.h"
#include "tunnel/TunnelProtocol.h"

// The session's names for the protocol texts it uses; the texts themselves are chosen once in
// TunnelProtocol.h.
namespace Tavri::Client::Context::SessionProtocol {

inline constexpr std::string_view KeyOpCommand = Tunnel::Shared::TunnelProtocol::KeyOpCommand;
inline constexpr std::string_view LocalAddressPlaceholder =
    Tunnel::Shared::TunnelProtocol::LocalAddressPlaceholder;

// The empty messages that ask the phone to begin pairing: the first when a command starts without a phone
// key, the second when the phone asks for a key that this desktop does not hold.
inline constexpr std::string_view FirstPairingStartKind =
    Tunnel::Client::TunnelMessageType::PairingRequestByCa;
inline constexpr std::string_view SecondPairingStartKind = Tunnel::Client::TunnelMessageType::SeventhKind;

}  // namespace Tavri::Client::Context::SessionProtocol
