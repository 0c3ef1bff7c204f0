/*
 * Gives the desktop's client code its own names for the message kinds, each an alias of the text
 * in TunnelProtocol.h. The spelling therefore lives in one place, and changing it there changes
 * what both ends must agree on.
 */
#pragma once

#include <string_view>

#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Client {

// The kinds of tunnel message, carried as the type name of a TypedMessage and compared exactly.
class TunnelMessageType {
 public:
  // These views refer to string literals, so they stay valid for the whole run and can be stored
  // without copying.
  static constexpr std::string_view Payload = Shared::TunnelProtocol::MessageKind::Payload;
  static constexpr std::string_view DoubleEncrypted = Shared::TunnelProtocol::MessageKind::DoubleEncrypted;
  static constexpr std::string_view SwitchRequest = Shared::TunnelProtocol::MessageKind::SwitchRequest;
  static constexpr std::string_view SwitchRejected = Shared::TunnelProtocol::MessageKind::SwitchRejected;
  static constexpr std::string_view PairingRequestByMa =
      Shared::TunnelProtocol::MessageKind::PairingRequestByMa;
  static constexpr std::string_view PairingRequestByCa =
      Shared::TunnelProtocol::MessageKind::PairingRequestByCa;
  static constexpr std::string_view SeventhKind = Shared::TunnelProtocol::MessageKind::SeventhKind;
};

}  // namespace Tavri::Tunnel::Client
