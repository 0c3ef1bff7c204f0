#pragma once

#include <optional>
#include <string>

namespace Vorkel::Common::Client::Cookie {

// Keeps one cookie per server host. Every store files and finds cookies under the host key (GetHost), so a
// host may be passed in any letter case and with surrounding white space.
class ICookieProvider {
 public:
  virtual ~ICookieProvider() = default;

  // The host lower-cased and trimmed; the empty text for no host.
  virtual std::string GetHost(const std::optional<std::string>& host) const = 0;
  virtual std::optional<std::string> GetCookie(const std::optional<std::string>& host) = 0;
  // No value stores the empty text.
  virtual void SetCookie(const std::optional<std::string>& host, const std::optional<std::string>& value) = 0;
};

}  // namespace Vorkel::Common::Client::Cookie
