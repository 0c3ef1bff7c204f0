#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "common/client/HttpResponseModel.h"
#include "common/client/ICookieProvider.h"
#include "common/client/TavriDiscoveryResponse.h"
#include "common/crypto/NetworkUtils.h"
#include "tunnel/TunnelClient.h"

namespace Tavri::Client::Context {

// What the session reaches outside itself when it sets up the relay. Each empty member is filled with the
// real service when the session is made; tests put their own in place.
struct ClientContextServices {
  using DiscoveryResult = Vorkel::Common::Http::HttpResponseModel<Shared::Discovery::TavriDiscoveryResponse>;
  using Discover = std::function<QCoro::Task<DiscoveryResult>(std::string domain)>;
  using LocalIPv4 = std::function<std::optional<Vorkel::Common::Utils::IpAddress>()>;
  using MakeTunnelClient = std::function<std::shared_ptr<Tunnel::Client::TunnelClient>(
      std::string baseUrl, std::optional<std::string> appName,
      std::shared_ptr<Vorkel::Common::Client::Cookie::ICookieProvider> cookieProvider)>;

  static constexpr std::string_view BuiltInDefaultDomain = "vorkel.app";

  // The process-wide discovery client.
  Discover discover;
  // The address of the machine's primary network interface.
  LocalIPv4 localIPv4;
  // A relay client in the desktop's role with the network layer's time-outs.
  MakeTunnelClient makeTunnelClient;
  // The domain resolved when the settings name neither a domain nor an address; blank means none.
  std::string defaultDomain = std::string(BuiltInDefaultDomain);

  ClientContextServices WithSystemDefaults() &&;
};

}  // namespace Tavri::Client::Context
