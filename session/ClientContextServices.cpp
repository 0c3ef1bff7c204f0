#include "session/ClientContextServices.h"

#include <utility>

#include "common/client/DiscoveryClient.h"

namespace Tavri::Client::Context {

ClientContextServices ClientContextServices::WithSystemDefaults() && {
  if (!discover) {
    discover = [](std::string domain) {
      return Discovery::Client::DiscoveryClient::Instance().GetDomainTavriConfigurationAsync(
          std::move(domain));
    };
  }
  if (!localIPv4) {
    localIPv4 = [] { return Vorkel::Common::Utils::NetworkUtils::GetLocalIPAddress(); };
  }
  if (!makeTunnelClient) {
    makeTunnelClient = [](std::string baseUrl, std::optional<std::string> appName,
                          std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider) {
      return std::make_shared<Tunnel::Client::TunnelClient>(
          std::move(baseUrl), std::move(appName), std::string(Tunnel::Client::TunnelClient::DirectionClient),
          std::move(cookieProvider));
    };
  }
  return std::move(*this);
}

}  // namespace Tavri::Client::Context
