#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tunnel/TunnelProtocol.h"

namespace Vorkel::Common::Data {

// Key/value pairs in the text form that QR codes carry: key, separator and percent-encoded value for each
// pair, pairs joined by '&'. Keys keep the order in which they were first set.
class QrKeyValueBase {
 public:
  static constexpr char PairSeparator = Tavri::Tunnel::Shared::TunnelProtocol::QrPairSeparator;
  static constexpr char KeyValueSeparator = Tavri::Tunnel::Shared::TunnelProtocol::QrKeyValueSeparator;
  // Searched for in a key, which parsing has lower-cased and trimmed before.
  static constexpr std::string_view KeyPattern = "^[a-z][a-z0-9_]*$";
  // A written text never holds control characters, so a text that does is not one of ours.
  static constexpr std::string_view RejectPattern = "[\\x00-\\x1F\\x7F]";

  using Parameters = std::vector<std::pair<std::string, std::string>>;

  QrKeyValueBase() = default;
  QrKeyValueBase(const QrKeyValueBase&) = default;
  QrKeyValueBase(QrKeyValueBase&&) = default;
  QrKeyValueBase& operator=(const QrKeyValueBase&) = default;
  QrKeyValueBase& operator=(QrKeyValueBase&&) = default;
  // The values of a QR command include the tunnel's session key: they are wiped when they go.
  ~QrKeyValueBase();

  const Parameters& Params() const { return params_; }
  // The error of the latest Parse; none after a successful one and before any.
  const std::optional<std::string>& ParseError() const { return parseError_; }

  // The empty text when the key is not there. The key is matched exactly.
  std::string GetParam(std::string_view key) const;
  void SetParam(std::string_view key, std::string value);

  static bool IsValidKey(std::string_view key);
  bool IsValid() const;

  // Replaces the parameters by those of the text; a text that cannot be read leaves them as they were and
  // sets ParseError.
  void Parse(std::string_view text);
  std::string ToQrString() const;

  // RFC 3986: every byte of the UTF-8 text other than an unreserved character becomes %XX (upper-case hex).
  static std::string PercentEncode(std::string_view value);
  // %XX escapes that form valid UTF-8 are decoded; any other percent sign, and '+', stay as they are.
  static std::string PercentDecode(std::string_view value);

 private:
  Parameters params_;
  std::optional<std::string> parseError_;
};

}  // namespace Vorkel::Common::Data
