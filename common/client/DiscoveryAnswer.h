#pragma once

#include <optional>
#include <string>

#include <QByteArray>

namespace Tavri::Discovery::Client {

// The body of a discovery answer, which is the relay service's address and nothing else.
class DiscoveryAnswer {
 public:
  // The body decoded with the character set that the Content-Type value declares, UTF-8 when it declares
  // none. An unknown character set is an ArgumentError that quotes only the start of its name.
  static std::string ServiceUri(const std::optional<QByteArray>& contentType, const QByteArray& body);
};

}  // namespace Tavri::Discovery::Client
