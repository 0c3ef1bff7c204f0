#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/runtime/EventPieces.h"
#include "app/service/ApplicationService.h"

namespace Tavri::App::PasswordManager::Components {

// Names of the file input's props through which the page learns how many picked files to read and how many
// bytes of each; the page reads no content from an input that does not state both.
inline constexpr const char* PickedFilesMaxCountProp = "data-max-files";
inline constexpr const char* PickedFilesMaxBytesProp = "data-max-bytes";

// Room that one picked file keeps in the event for its name, its size and the JSON around them.
inline constexpr std::int64_t PickedFileNameRoom = 4096;

// The most bytes of one file that the page may send when maxCount files arrive in one event. All of them
// travel together as base64 (four characters for three bytes), in pieces, and the bridge refuses an event
// larger than EventPieces::MaxTotalSize as a whole, so each file gets its share of that room less its name's;
// never more than an attachment may hold, which is what ten files get.
constexpr std::int64_t PickedFileByteCap(std::size_t maxCount) {
  if (maxCount == 0) return 0;
  const std::int64_t share =
      static_cast<std::int64_t>(EventPieces::MaxTotalSize) / static_cast<std::int64_t>(maxCount) -
      PickedFileNameRoom;
  const std::int64_t bytes = share <= 0 ? 0 : share / 4 * 3;
  return bytes < ApplicationService::MaxAttachmentSize ? bytes : ApplicationService::MaxAttachmentSize;
}

// The picked files of a file input's change event, as the page sends them: a list (or one) of
// {name, size, content: base64}, content left out for a file larger than the page's cap (then tooLarge is
// true). The page is not trusted: at most maxCount entries are taken, and byteCap is enforced here again.
// Nothing is refused while decoding; a file that did not arrive whole fails when read, with a message that
// says why (too large, or not readable), so that one bad file does not hide the others.
std::vector<PickedFile> DecodePickedFiles(const nlohmann::json& value, std::size_t maxCount,
                                          std::int64_t byteCap);

// How many files the event names, read or not.
std::size_t PickedFileCount(const nlohmann::json& value);

}  // namespace Tavri::App::PasswordManager::Components
