#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/client/CookieText.h"

using Vorkel::Common::Client::Cookie::CookieText;

namespace {

[[noreturn]] void Finding(const char* what, std::string_view cookie) {
  std::fprintf(stderr, "FINDING: %s: %.*s\n", what, static_cast<int>(cookie.size()), cookie.data());
  std::abort();
}

}  // namespace

// The input is the content of a cookie file. A cookie that passes the check goes out in the request's cookie
// header before the API-key cookie: it must stay one header line and one cookie.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view cookie(reinterpret_cast<const char*>(data), size);
  if (!CookieText::IsPair(cookie)) return 0;
  if (cookie.size() > CookieText::MaxPairBytes) Finding("an oversized cookie passed", cookie);
  const std::string header = std::string(cookie) + "; ApiKey=key";
  if (header.find_first_of("\r\n") != std::string::npos) Finding("a cookie ends the header line", cookie);
  if (header.find("; ") != cookie.size()) Finding("a cookie adds a cookie of its own", cookie);
  if (cookie.find('=') == 0) Finding("a cookie without a name passed", cookie);
  return 0;
}
