/*
 * Turns the JSON of a file input's change event into files whose ReadAll returns the bytes or
 * throws the reason why it can't. All checks and the base64 decoding run up front, and the outcome
 * is captured in the ReadAll closure. A bad entry therefore still takes its place in the list, and
 * its error surfaces only when it is read.
 */
#include "app/service/PickedFiles.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "common/proto/Base64.h"

namespace Tavri::App::PasswordManager::Components {

namespace {

using nlohmann::json;

std::string Quoted(const std::optional<std::string>& name) {
  return name ? "\"" + *name + "\"" : "without a name";
}

[[noreturn]] void ThrowTooLarge(const std::optional<std::string>& name, std::int64_t cap) {
  throw std::length_error("The file " + Quoted(name) + " is larger than " + std::to_string(cap) +
                          " bytes, the most that can be read.");
}

PickedFile Decode(const json& entry, std::int64_t byteCap) {
  PickedFile file;
  if (!entry.is_object()) {
    file.ReadAll = [](std::int64_t) -> std::string {
      throw std::invalid_argument("A picked file could not be read.");
    };
    return file;
  }
  if (const auto name = entry.find("name"); name != entry.end() && name->is_string()) {
    file.Name = name->get<std::string>();
  }
  const auto size = entry.find("size");
  // A missing, fractional or negative size is reported as 0, and the entry then counts as
  // unreadable unless it is flagged too large.
  const bool sized = size != entry.end() && size->is_number_integer() && size->get<std::int64_t>() >= 0;
  file.Size = sized ? size->get<std::int64_t>() : 0;
  const auto tooLarge = entry.find("tooLarge");
  const auto content = entry.find("content");
  const auto name = file.Name;
  // Compared as JSON, so only the boolean true counts as the flag, not 1 or a text.
  if ((tooLarge != entry.end() && *tooLarge == true) || file.Size > byteCap) {
    file.ReadAll = [name, byteCap](std::int64_t) -> std::string { ThrowTooLarge(name, byteCap); };
    return file;
  }
  // Shared by the closure's copies, so copying the file does not copy its bytes.
  auto bytes = std::make_shared<std::string>();
  // A cap of 4 allows (4 + 2) / 3 * 4 = 8 characters, which can hold up to 6 bytes, so the size
  // comparison further down is still needed.
  bool readable =
      sized && content != entry.end() && content->is_string() &&
      // Base64 text longer than the cap allows is refused before it is decoded.
      static_cast<std::int64_t>(content->get_ref<const std::string&>().size()) <= (byteCap + 2) / 3 * 4;
  if (readable) {
    try {
      const auto decoded = Vorkel::Common::Base64::Decode(content->get_ref<const std::string&>());
      bytes->assign(decoded.begin(), decoded.end());
    } catch (const std::exception&) {
      readable = false;
    }
  }
  // The bytes must be the whole file: a size that disagrees means that the file changed or was cut.
  if (!readable || static_cast<std::int64_t>(bytes->size()) != file.Size) {
    file.ReadAll = [name](std::int64_t) -> std::string {
      throw std::invalid_argument("The file " + Quoted(name) + " could not be read.");
    };
    return file;
  }
  file.ReadAll = [name, bytes](std::int64_t maxAllowedSize) -> std::string {
    // The limit is checked at each read; a file of exactly that size passes.
    if (static_cast<std::int64_t>(bytes->size()) > maxAllowedSize) ThrowTooLarge(name, maxAllowedSize);
    return *bytes;
  };
  return file;
}

}  // namespace

std::vector<PickedFile> DecodePickedFiles(const json& value, std::size_t maxCount, std::int64_t byteCap) {
  std::vector<PickedFile> files;
  if (value.is_null()) return files;
  const json list = value.is_array() ? value : json::array({value});
  for (const json& entry : list) {
    // Tested before adding, so a maxCount of 0 takes nothing.
    if (files.size() >= maxCount) break;
    files.push_back(Decode(entry, byteCap));
  }
  return files;
}

std::size_t PickedFileCount(const json& value) {
  if (value.is_null()) return 0;
  // Not limited by a maximum: with 12 files named and 10 decoded, a caller can tell that 2 were
  // dropped.
  return value.is_array() ? value.size() : 1;
}

}  // namespace Tavri::App::PasswordManager::Components
