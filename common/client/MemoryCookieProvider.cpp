/*
 * Keeps one cookie text per host in a map; reading and writing both turn the host into its key
 * through GetHost.
 */
#include "common/client/MemoryCookieProvider.h"

#include <QString>

namespace Vorkel::Common::Client::Cookie {

// An absent host shares the empty key with a blank one.
std::string MemoryCookieProvider::GetHost(const std::optional<std::string>& host) const {
  if (!host) {
    return {};
  }
  return QString::fromStdString(*host).toLower().trimmed().toStdString();
}

std::optional<std::string> MemoryCookieProvider::GetCookie(const std::optional<std::string>& host) {
  const auto found = cookies_.find(GetHost(host));
  if (found == cookies_.end()) {
    return std::nullopt;
  }
  return found->second;
}

void MemoryCookieProvider::SetCookie(const std::optional<std::string>& host,
                                     const std::optional<std::string>& value) {
  // Replaces what the host had. An absent value becomes empty text, which GetCookie then returns
  // as a present cookie.
  cookies_[GetHost(host)] = value.value_or("");
}

}  // namespace Vorkel::Common::Client::Cookie
