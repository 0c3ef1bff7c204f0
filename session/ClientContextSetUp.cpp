#include <utility>

#include "session/ClientContext.h"
#include "session/SessionProtocol.h"
#include "session/SessionTexts.h"

namespace Tavri::Client::Context {

using Vorkel::Common::Http::StringResponse;

std::optional<std::string> ClientContext::RelayAddressProblem(const std::string& address) {
  return RelayClient::ValidateTunnelUrl(address);
}

void ClientContext::MakeTunnelClient(const std::string& address, const std::optional<std::string>& apiKey) {
  tunnelClient_ = services_.makeTunnelClient(address, appName_, cookieStore_);
  tunnelClient_->SetApiKey(apiKey);
}

QCoro::Task<ClientContext::StringResult> ClientContext::InitFromConfigAsync(
    std::optional<std::string> domain, std::optional<std::string> address,
    std::optional<std::string> apiKey) {
  apiKey_ = std::move(apiKey);
  if (!IsBlank(domain)) {
    co_return co_await DiscoverAndInitAsync(std::move(*domain));
  }
  if (!IsBlank(address)) {
    StringResult result = InitDomain(*address);
    if (result.IsSuccess()) {
      co_return SuccessStringResponse();
    }
    co_return ErrorResponse<StringResponse>(result);
  }
  if (!IsBlank(services_.defaultDomain)) {
    co_return co_await DiscoverAndInitAsync(services_.defaultDomain);
  }
  co_return ErrorResponse<StringResponse>(std::string(SessionTexts::NoRelayConfigured));
}

QCoro::Task<ClientContext::StringResult> ClientContext::DiscoverAndInitAsync(std::string domain) {
  const ClientContextServices::DiscoveryResult discovered = co_await services_.discover(std::move(domain));
  if (!discovered.IsSuccess()) {
    co_return ErrorResponse<StringResponse>(discovered);
  }
  // A success without a configuration names no address, which the set-up refuses like any unusable one.
  const Tavri::Proto::TavriConfiguration configuration =
      discovered.Data() ? discovered.Data()->TavriConfiguration().value_or(Tavri::Proto::TavriConfiguration{})
                        : Tavri::Proto::TavriConfiguration{};
  if (std::optional<std::string> problem = InitFromConfiguration(configuration)) {
    co_return ErrorResponse<StringResponse>(std::move(problem));
  }
  co_return SuccessStringResponse();
}

QCoro::Task<ClientContext::StringResult> ClientContext::InitDomainAsync(std::string domain) {
  co_return co_await DiscoverAndInitAsync(std::move(domain));
}

bool ClientContext::InitDomain(const Tavri::Proto::TavriConfiguration& configuration) {
  return !InitFromConfiguration(configuration).has_value();
}

std::optional<std::string> ClientContext::InitFromConfiguration(
    const Tavri::Proto::TavriConfiguration& configuration) {
  // A discovered address that cannot be used fails like a failed discovery: the set-up in place stays.
  const std::string address = Trimmed(configuration.TunnelServiceUri().value_or(""));
  if (std::optional<std::string> problem = RelayAddressProblem(address)) {
    return problem;
  }
  Reset();
  configuration_ = configuration;
  domain_ = configuration.Domain();
  MakeTunnelClient(address, IsBlank(apiKey_) ? configuration.ApiKey() : apiKey_);
  RequireUI().SetTunnelServiceUri(address);
  return std::nullopt;
}

ClientContext::StringResult ClientContext::InitDomain(const std::string& address) {
  Reset();
  std::string usable = Trimmed(address);
  const std::string_view placeholder = SessionProtocol::LocalAddressPlaceholder;
  if (usable.find(placeholder) != std::string::npos) {
    const std::optional<Vorkel::Common::Utils::IpAddress> local = services_.localIPv4();
    const std::string localText = local ? local->ToString() : std::string();
    if (IsBlank(localText)) {
      return ErrorStringResponse(std::string(SessionTexts::NoLocalAddressLead) + address +
                                 std::string(SessionTexts::NoLocalAddressTail));
    }
    for (std::size_t at = usable.find(placeholder); at != std::string::npos;
         at = usable.find(placeholder, at + localText.size())) {
      usable.replace(at, placeholder.size(), localText);
    }
  }
  if (std::optional<std::string> problem = RelayAddressProblem(usable)) {
    return ErrorStringResponse(std::move(problem));
  }
  MakeTunnelClient(usable, apiKey_);
  return SuccessStringResponse();
}

}  // namespace Tavri::Client::Context
