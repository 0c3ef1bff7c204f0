/*
 * Holds the relay's version texts as plain optional values, with no checks or parsing; each setter
 * moves its argument in and replaces the old value.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Tavri::Tunnel::Shared::Models {

// The relay's version record. Unlike the exchange records it starts with empty texts, not absent ones.
class VersionResponse {
 public:
  // Refers to the member itself, so a later Set call changes what the caller sees.
  const std::optional<std::string>& ServerProtocolVersion() const { return serverProtocolVersion_; }
  void SetServerProtocolVersion(std::optional<std::string> value) {
    serverProtocolVersion_ = std::move(value);
  }
  const std::optional<std::string>& BuildVersion() const { return buildVersion_; }
  void SetBuildVersion(std::optional<std::string> value) { buildVersion_ = std::move(value); }
  const std::optional<std::string>& BuildTime() const { return buildTime_; }
  void SetBuildTime(std::optional<std::string> value) { buildTime_ = std::move(value); }

 private:
  // Stays empty until set, and becomes absent only if a setter is given nullopt, so has_value()
  // alone does not show that a version was received.
  std::optional<std::string> serverProtocolVersion_ = "";
  std::optional<std::string> buildVersion_ = "";
  std::optional<std::string> buildTime_ = "";
};

}  // namespace Tavri::Tunnel::Shared::Models
