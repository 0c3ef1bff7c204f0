#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/client/ICookieProvider.h"
#include "common/client/MemoryCookieProvider.h"

namespace Vorkel::Common::Client::Cookie {

// A cookie file that could not be read or written.
class CookieFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps each host's cookie in a small file of one folder, so that cookies outlive the process, with a memory
// cache in front of the files. The folder is neither checked nor created: a missing folder fails the requests
// that save a cookie.
class FileCookieProvider : public ICookieProvider {
 public:
  static constexpr std::string_view FileNamePrefix = "cookie_";

  explicit FileCookieProvider(std::string folder);

  std::string GetHost(const std::optional<std::string>& host) const override;
  // The host's file inside the folder. A host name is outside input: the file name keeps letters, digits,
  // '-', '_' and single dots of the host key and writes every other byte as %XX, so it can never name a
  // folder or a file outside the cookie folder.
  std::string GetCookieFile(const std::optional<std::string>& host) const;
  // Throws CookieFileError when the host's file exists but cannot be read.
  std::optional<std::string> GetCookie(const std::optional<std::string>& host) override;
  // Throws CookieFileError when the file cannot be written; the cache keeps the new cookie all the same.
  void SetCookie(const std::optional<std::string>& host, const std::optional<std::string>& value) override;

 private:
  std::string folder_;
  MemoryCookieProvider cache_;
};

}  // namespace Vorkel::Common::Client::Cookie
