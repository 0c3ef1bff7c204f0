#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/proto/Errors.h"
#include "platform_proto/discovery/VorkelConfiguration.h"

using Vorkel::Proto::Discovery::VorkelConfiguration;

namespace {

// FormatError is the reader's only documented failure, so any other exception escapes as a finding.
std::optional<VorkelConfiguration> ReadOrNothing(std::string_view text) {
  try {
    return VorkelConfiguration::FromJson(text);
  } catch (const Vorkel::Common::FormatError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto configuration = ReadOrNothing(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!configuration) return 0;
  configuration->TunnelServiceUri();
  // What a signer writes must read back and write to the same text, or its signature would not verify.
  const std::string written = configuration->ToJson();
  const auto reread = ReadOrNothing(written);
  if (!reread || reread->ToJson() != written) {
    std::fprintf(stderr, "FINDING: the configuration written as %s does not read back\n", written.c_str());
    std::abort();
  }
  return 0;
}
