/*
 * Declares a cookie store held in memory, whose lookups ignore letter case and surrounding white
 * space in the host.
 */
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/client/ICookieProvider.h"

namespace Vorkel::Common::Client::Cookie {

// Cookies kept for the life of the store.
class MemoryCookieProvider : public ICookieProvider {
 public:
  std::string GetHost(const std::optional<std::string>& host) const override;
  std::optional<std::string> GetCookie(const std::optional<std::string>& host) override;
  void SetCookie(const std::optional<std::string>& host, const std::optional<std::string>& value) override;

 private:
  // Keyed by what GetHost returns, so a host must pass through it before any lookup or write.
  std::map<std::string, std::string> cookies_;
};

}  // namespace Vorkel::Common::Client::Cookie
