#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tunnel/AsymKeyItem.h"

using Tavri::Tunnel::Client::AsymKeyItem;

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

}  // namespace

// The input is the content of a phone-key file (a key's text) or of the file that names the most recent key
// (a key id, which then names a file of the store).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (AsymKeyItem::HasKeyIdForm(text)) {
    const std::filesystem::path name{std::string(text)};
    if (name.filename() != name || text == "." || text == "..") Finding("a key id leaves the store's folder");
  }
  std::optional<AsymKeyItem> item;
  try {
    item.emplace(text);
  } catch (const std::exception&) {
    return 0;
  }
  if (!AsymKeyItem::HasKeyIdForm(item->KeyId())) Finding("a stored key has an id that names no file");
  // The store writes the key's text and reads it back at the next start.
  const AsymKeyItem reread(item->PublicKeyText());
  if (reread.KeyId() != item->KeyId()) Finding("a stored key reads back under another id");
  return 0;
}
