#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/client/HttpResponseModel.h"
#include "tunnel/MessageSendPollResponse.h"

namespace {

using Envelope =
    Vorkel::Common::Http::HttpResponseModel<Tavri::Tunnel::Shared::Models::MessageSendPollResponse>;

// As the API client reads a relay reply body.
std::optional<Envelope> Read(std::string_view body) {
  try {
    return nlohmann::json::parse(body).get<Envelope>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Write(const Envelope& envelope) { return nlohmann::ordered_json(envelope).dump(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto envelope = Read(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!envelope) return 0;
  // What the client writes of a reply it accepted must be a reply it accepts again, unchanged.
  const std::string written = Write(*envelope);
  const auto reread = Read(written);
  if (!reread || Write(*reread) != written) {
    std::fprintf(stderr, "FINDING: the envelope written as %s does not read back\n", written.c_str());
    std::abort();
  }
  return 0;
}
