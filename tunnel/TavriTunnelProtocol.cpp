/*
 * Decides whether a received protocol version can be worked with and words the reason when it
 * cannot. ValidateVersion handles blank text first, then parses the received and the own version
 * through TryParse and compares their major numbers. Received text enters a message either cut by
 * Truncate or in its normalised form, so a message stays readable whatever the peer sent.
 */
#include "tunnel/TavriTunnelProtocol.h"

#include <initializer_list>

#include <QString>

namespace Tavri::Tunnel::Shared {
namespace {

bool IsBlank(const std::optional<std::string>& text) {
  return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text.append(part);
  }
  return text;
}

}  // namespace

std::optional<SemanticVersion> TavriTunnelProtocol::TryParse(const std::optional<std::string>& version) {
  if (IsBlank(version)) {
    return std::nullopt;
  }
  const QString text = QString::fromStdString(*version);
  // The length is taken before trimming, in UTF-16 code units: a version of 64 characters with one
  // blank before it is refused.
  if (text.size() > MaxVersionLength) {
    return std::nullopt;
  }
  // SemanticVersion allows no white space, so surrounding blanks must go first.
  return SemanticVersion::Parse(text.trimmed().toStdString());
}

std::optional<std::string> TavriTunnelProtocol::ValidateVersion(std::string_view label,
                                                                const std::optional<std::string>& received,
                                                                std::string_view current, bool required) {
  // Comes before any parsing, so a missing optional version is accepted without looking at this
  // side's own version.
  if (IsBlank(received)) {
    if (!required) {
      return std::nullopt;
    }
    return Join({"The ", label, " is missing."});
  }
  constexpr std::string_view InvalidMiddle = " '";
  constexpr std::string_view InvalidEnd = "' is not a valid semantic version.";
  const std::optional<SemanticVersion> parsedReceived = TryParse(received);
  if (!parsedReceived) {
    return Join({"The received ", label, InvalidMiddle, Truncate(*received), InvalidEnd});
  }
  // Parsed after the received version, so when both are broken the message names the received one.
  const std::optional<SemanticVersion> parsedCurrent = TryParse(std::string(current));
  if (!parsedCurrent) {
    return Join({"This side's own ", label, InvalidMiddle, Truncate(current), InvalidEnd});
  }
  // With 1.5.3 on this side, 1.9.0 and 0.1.0 pass and 2.0.0 is refused.
  if (parsedReceived->MajorAtMost(*parsedCurrent)) {
    return std::nullopt;
  }
  return Join({"The received ", label, " ", parsedReceived->ToNormalizedString(),
               " is newer than this side's ", label, " ", parsedCurrent->ToNormalizedString(),
               "; a higher major version is not supported."});
}

std::optional<std::string> TavriTunnelProtocol::ValidateServerProtocolVersion(
    const std::optional<std::string>& received) {
  return ValidateVersion(ServerProtocolLabel, received, SupportedServerProtocolVersion, false);
}

std::string TavriTunnelProtocol::Truncate(std::string_view value) {
  const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
  if (text.size() <= MaxVersionLength) {
    // The bytes are handed back as they came, without the round trip through QString.
    return std::string(value);
  }
  return text.left(MaxVersionLength).toStdString() + std::string(TruncateSuffix);
}

}  // namespace Tavri::Tunnel::Shared
