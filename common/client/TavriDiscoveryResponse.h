#pragma once

#include <optional>
#include <string>
#include <utility>

#include "proto/TavriConfiguration.h"

namespace Tavri::Shared::Discovery {

// The relay set-up found for a domain, beside the domain as the caller gave it.
class TavriDiscoveryResponse {
 public:
  const std::optional<Proto::TavriConfiguration>& TavriConfiguration() const { return tavriConfiguration_; }
  void SetTavriConfiguration(std::optional<Proto::TavriConfiguration> configuration) {
    tavriConfiguration_ = std::move(configuration);
  }

  const std::optional<std::string>& Domain() const { return domain_; }
  void SetDomain(std::optional<std::string> domain) { domain_ = std::move(domain); }

 private:
  std::optional<Proto::TavriConfiguration> tavriConfiguration_;
  std::optional<std::string> domain_;
};

}  // namespace Tavri::Shared::Discovery
