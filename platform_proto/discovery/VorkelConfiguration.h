#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform_proto/discovery/ServiceItem.h"

namespace Vorkel::Proto::Discovery {

// The services of a domain, exchanged as JSON text. Several entries may share a name; only the first of
// them is ever found.
class VorkelConfiguration {
 public:
  std::optional<std::string> Domain;
  std::vector<ServiceItem> Services;
  // Kept as one text; nothing here reads or splits it.
  std::optional<std::string> RepServiceDomains;

  // The base address of the first entry whose name equals the given one exactly (an absent name matches
  // only an absent name); none when no entry matches.
  std::optional<std::string> GetServiceUri(const std::optional<std::string>& serviceName) const;
  // Sets the first matching entry's address, or appends a new entry when none matches.
  void SetServiceUri(const std::optional<std::string>& serviceName,
                     const std::optional<std::string>& baseUri);

  // Looked up under the names of Const::ServiceType on every read, never cached.
  std::optional<std::string> TunnelServiceUri() const;
  std::optional<std::string> KeyServiceUri() const;
  std::optional<std::string> DirServiceUri() const;
  std::optional<std::string> MessagingServiceUri() const;
  std::optional<std::string> MobileServiceUri() const;
  std::optional<std::string> StorageServiceUri() const;
  std::optional<std::string> AdminServiceUri() const;

  // One JSON object with the properties under their own names, absent texts as null, then the seven
  // looked-up addresses for readers that want them.
  std::string ToJson() const;
  // Property names match exactly; unknown names are skipped and a missing property keeps its value after
  // construction; the looked-up addresses are never read. Text that is not such an object, a property of the
  // wrong type, or a null in place of the service list or of one of its entries is a FormatError.
  static VorkelConfiguration FromJson(std::string_view json);
};

}  // namespace Vorkel::Proto::Discovery
