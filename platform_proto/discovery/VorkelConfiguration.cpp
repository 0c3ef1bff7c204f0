/*
 * Looks up and changes service addresses by name in a plain list, and turns the configuration into
 * JSON text and back. The named address getters go through GetServiceUri, and the writer uses them
 * for the computed members it adds after the stored ones. The reader checks the kind of what it
 * uses and reports a mismatch as a FormatError. It takes nothing from the computed members, so the
 * service list stays the one source of addresses.
 */
#include "platform_proto/discovery/VorkelConfiguration.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/proto/Const.h"
#include "common/proto/Errors.h"

namespace Vorkel::Proto::Discovery {
namespace {

using Json = nlohmann::ordered_json;
namespace ServiceType = Vorkel::Common::Proto::Const::ServiceType;

namespace Name {
// Shared by writer and reader, so that a stored member cannot be written under one name and looked
// for under another.
constexpr const char* Domain = "Domain";
constexpr const char* Services = "Services";
constexpr const char* RepServiceDomains = "RepServiceDomains";
constexpr const char* ServiceName = "ServiceName";
constexpr const char* BaseUri = "BaseUri";
}  // namespace Name

Json TextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

[[noreturn]] void ThrowMalformed(const std::string& what) {
  throw Common::FormatError("The service configuration is not valid: " + what);
}

// A member that the object lacks keeps the value it has.
void ReadText(const Json& object, const char* name, std::optional<std::string>& text) {
  const auto member = object.find(name);
  if (member == object.end()) return;
  if (member->is_null()) {
    text.reset();
  } else if (member->is_string()) {
    text = member->get<std::string>();
  } else {
    ThrowMalformed(std::string("\"") + name + "\" must be a string or null.");
  }
}

ServiceItem ReadServiceItem(const Json& entry) {
  // find on a JSON value that is no object reports nothing found, so without this check an entry
  // such as 5 would pass as a service with neither name nor address.
  if (!entry.is_object()) ThrowMalformed("each service must be an object.");
  ServiceItem item;
  ReadText(entry, Name::ServiceName, item.ServiceName);
  ReadText(entry, Name::BaseUri, item.BaseUri);
  return item;
}

}  // namespace

std::optional<std::string> VorkelConfiguration::GetServiceUri(
    const std::optional<std::string>& serviceName) const {
  // Comparing optionals makes two absent names equal, and an absent name differ from an empty one.
  const auto found = std::find_if(Services.begin(), Services.end(),
                                  [&](const ServiceItem& item) { return item.ServiceName == serviceName; });
  if (found == Services.end()) return std::nullopt;
  // May itself be none, so a caller cannot tell an entry without an address from a missing entry.
  return found->BaseUri;
}

void VorkelConfiguration::SetServiceUri(const std::optional<std::string>& serviceName,
                                        const std::optional<std::string>& baseUri) {
  const auto found = std::find_if(Services.begin(), Services.end(),
                                  [&](const ServiceItem& item) { return item.ServiceName == serviceName; });
  if (found != Services.end()) {
    // Later entries of the same name keep their addresses; lookups stop at the first one anyway.
    found->BaseUri = baseUri;
  } else {
    Services.push_back(ServiceItem{serviceName, baseUri});
  }
}

std::optional<std::string> VorkelConfiguration::TunnelServiceUri() const {
  return GetServiceUri(std::string(ServiceType::TunnelService));
}
std::optional<std::string> VorkelConfiguration::KeyServiceUri() const {
  return GetServiceUri(std::string(ServiceType::KeyService));
}
std::optional<std::string> VorkelConfiguration::DirServiceUri() const {
  return GetServiceUri(std::string(ServiceType::DirService));
}
std::optional<std::string> VorkelConfiguration::MessagingServiceUri() const {
  return GetServiceUri(std::string(ServiceType::MessagingService));
}
std::optional<std::string> VorkelConfiguration::MobileServiceUri() const {
  return GetServiceUri(std::string(ServiceType::MobileService));
}
std::optional<std::string> VorkelConfiguration::StorageServiceUri() const {
  return GetServiceUri(std::string(ServiceType::StorageService));
}
std::optional<std::string> VorkelConfiguration::AdminServiceUri() const {
  return GetServiceUri(std::string(ServiceType::AdminService));
}

std::string VorkelConfiguration::ToJson() const {
  // An explicit array keeps an empty list as [] in the text; a default Json would be null, which
  // FromJson refuses for the services.
  Json services = Json::array();
  for (const auto& item : Services) {
    services.push_back(
        Json{{Name::ServiceName, TextOrNull(item.ServiceName)}, {Name::BaseUri, TextOrNull(item.BaseUri)}});
  }
  const Json json = {
      {Name::Domain, TextOrNull(Domain)},
      {Name::Services, std::move(services)},
      {Name::RepServiceDomains, TextOrNull(RepServiceDomains)},
      {"TunnelServiceUri", TextOrNull(TunnelServiceUri())},
      {"KeyServiceUri", TextOrNull(KeyServiceUri())},
      {"DirServiceUri", TextOrNull(DirServiceUri())},
      {"MessagingServiceUri", TextOrNull(MessagingServiceUri())},
      {"MobileServiceUri", TextOrNull(MobileServiceUri())},
      {"StorageServiceUri", TextOrNull(StorageServiceUri())},
      {"AdminServiceUri", TextOrNull(AdminServiceUri())},
  };
  // Texts that are not valid UTF-8 are replaced rather than refused, so that writing never fails.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

VorkelConfiguration VorkelConfiguration::FromJson(std::string_view text) {
  Json json;
  try {
    // Empty text and invalid UTF-8 fail here too, and the library's exception is turned into a
    // FormatError.
    json = Json::parse(text);
  } catch (const Json::exception& failure) {
    ThrowMalformed(failure.what());
  }
  // Without this check "[]" or "null" would be read as an empty configuration, since find reports
  // nothing in either.
  if (!json.is_object()) ThrowMalformed("the text does not hold a JSON object.");

  // Filled locally and returned at the end, so a failure half-way hands out no partial
  // configuration.
  VorkelConfiguration configuration;
  ReadText(json, Name::Domain, configuration.Domain);
  ReadText(json, Name::RepServiceDomains, configuration.RepServiceDomains);
  if (const auto services = json.find(Name::Services); services != json.end()) {
    if (!services->is_array()) ThrowMalformed("\"Services\" must be an array.");
    for (const auto& entry : *services) configuration.Services.push_back(ReadServiceItem(entry));
  }
  return configuration;
}

}  // namespace Vorkel::Proto::Discovery
