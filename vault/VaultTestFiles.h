#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/proto/Base64.h"
#include "vault/VaultFiles.h"
#include "vault/VaultLock.h"

namespace Tavri::App::PasswordManager::Client::Testing {

// Every file below the folder, sub-folders included, with its content: two snapshots that compare equal show
// that an operation wrote nothing. The folder's lock file (VaultLock) is not vault content and is left out.
inline std::map<std::string, Vorkel::Common::Bytes> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, Vorkel::Common::Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.path().filename() == VaultLock::kLockFileName) continue;
    files[name] = entry.is_regular_file() ? VaultFiles::ReadWholeFile(entry.path()) : Vorkel::Common::Bytes{};
  }
  return files;
}

inline void WriteFile(const std::filesystem::path& path, const Vorkel::Common::Bytes& content) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

}  // namespace Tavri::App::PasswordManager::Client::Testing
