#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tunnel/SemanticVersion.h"
#include "tunnel/TunnelProtocol.h"

namespace Tavri::Tunnel::Shared {

// Whether a protocol version received from the relay or the peer is acceptable. Only the major number counts:
// the same or a lower major number than this side's is accepted, a higher one refused.
class TavriTunnelProtocol {
 public:
  static constexpr std::string_view ServerProtocolLabel = "relay protocol version";
  static constexpr std::string_view SupportedServerProtocolVersion =
      TunnelProtocol::SupportedServerProtocolVersion;
  // Longer received texts are refused unparsed and are cut to this many characters in messages.
  static constexpr int MaxVersionLength = 64;
  static constexpr std::string_view TruncateSuffix = "...";

  // Blank text, text of more than 64 characters and text that is no semantic version once trimmed give none.
  static std::optional<SemanticVersion> TryParse(const std::optional<std::string>& version);

  // None when the received version is acceptable, else the reason, naming what was checked by the label. A
  // missing received version is refused only when it is required.
  static std::optional<std::string> ValidateVersion(std::string_view label,
                                                    const std::optional<std::string>& received,
                                                    std::string_view current, bool required);
  // The relay need not state its version.
  static std::optional<std::string> ValidateServerProtocolVersion(const std::optional<std::string>& received);

  // At most 64 characters (UTF-16 code units) of the text, then the suffix when it was longer.
  static std::string Truncate(std::string_view value);
};

}  // namespace Tavri::Tunnel::Shared
