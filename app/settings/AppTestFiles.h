#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tavri::App::PasswordManager::Components::Testing {

// A fresh folder below the system's temporary folder, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder() { EXPECT_TRUE(dir_.isValid()); }
  std::filesystem::path Path() const { return std::filesystem::path(dir_.path().toStdString()); }

 private:
  QTemporaryDir dir_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file and folder below the folder as "relative/path=content" (folders as "relative/path/"), sorted, so
// that a whole tree compares in one expectation. A data folder's lock file (".tavri.lock", VaultLock) is not
// content and is left out.
inline std::vector<std::string> TreeOf(const std::filesystem::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).string();
    if (relative == ".tavri.lock") continue;
    entries.push_back(entry.is_directory() ? relative + "/" : relative + "=" + ReadFile(entry.path()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A test name made of the letters and digits of a case's description, so that table rows read as test names.
inline std::string CaseName(std::string_view rule) {
  std::string name;
  bool upper = true;
  for (const char c : rule) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
    } else {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  return name;
}

inline std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace Tavri::App::PasswordManager::Components::Testing
