#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/SettingsFileError.h"
#include "app/settings/SettingsJson.h"

using Tavri::App::PasswordManager::Components::SettingsFileError;
using Tavri::App::PasswordManager::Components::SettingsJson;

namespace {

// The readers document SettingsFileError as their only failure, so any other exception escapes as a finding.
template <class Read>
auto ReadOrNothing(Read read, std::string_view text) -> std::optional<decltype(read(text))> {
  try {
    return read(text);
  } catch (const SettingsFileError&) {
    return std::nullopt;
  }
}

// A file the app accepted must survive being written and read by the next run unchanged.
template <class Read>
void RequireRoundTrip(Read read, std::string_view text) {
  const auto value = ReadOrNothing(read, text);
  if (!value) return;
  const std::string written = SettingsJson::Write(*value);
  if (ReadOrNothing(read, written) != value) {
    std::fprintf(stderr, "FINDING: the file written as %s does not read back\n", written.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RequireRoundTrip(SettingsJson::ReadSettings, text);
  RequireRoundTrip(SettingsJson::ReadPersistentState, text);
  return 0;
}
