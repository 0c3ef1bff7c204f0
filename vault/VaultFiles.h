#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "common/proto/Base64.h"

namespace Tavri::App::PasswordManager::Client {

// The vault's file access. A write goes to a temporary file in the same folder, is flushed to the disk and
// then renamed over the target, so that a file is always either whole old or whole new content, also after
// a crash or a power cut. Failures are VaultFileErrors that name the file.
struct VaultFiles {
  static Vorkel::Common::Bytes ReadWholeFile(const std::filesystem::path& path);

  // Replaces the file, or creates it.
  static void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> content);
  // Creates the file; a file that exists already is kept and the write fails.
  static void CreateNewFile(const std::filesystem::path& path, std::span<const uint8_t> content);

  // The item files directly in the folder (sub-folders are not visited), in the order the file system lists
  // them.
  static std::vector<std::filesystem::path> ListItemFiles(const std::filesystem::path& folder);
};

}  // namespace Tavri::App::PasswordManager::Client
