#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Tavri::Proto {

// One relay set-up, held in memory only. Each text stays absent until it is set: discovery sets only the
// relay address, and the session tells an absent API key from one that was given.
class TavriConfiguration {
 public:
  const std::optional<std::string>& TunnelServiceUri() const { return tunnelServiceUri_; }
  void SetTunnelServiceUri(std::optional<std::string> uri) { tunnelServiceUri_ = std::move(uri); }

  const std::optional<std::string>& Domain() const { return domain_; }
  void SetDomain(std::optional<std::string> domain) { domain_ = std::move(domain); }

  const std::optional<std::string>& ApiKey() const { return apiKey_; }
  void SetApiKey(std::optional<std::string> apiKey) { apiKey_ = std::move(apiKey); }

 private:
  std::optional<std::string> tunnelServiceUri_;
  std::optional<std::string> domain_;
  std::optional<std::string> apiKey_;
};

}  // namespace Tavri::Proto
