#pragma once

#include <stdexcept>
#include <string>

namespace Tavri::App::PasswordManager::Client {

// A vault file or folder that cannot be read, trusted or written. The message names the file.
class VaultFileError : public std::runtime_error {
 public:
  VaultFileError(std::string path, const std::string& message)
      : std::runtime_error(message), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace Tavri::App::PasswordManager::Client
