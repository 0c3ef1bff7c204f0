#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/proto/Base64.h"

// Reads a QR code back from PNG bytes with zbarimg, as a phone's camera would; none when zbarimg is missing.
namespace Vorkel::Common::Testing {

inline std::optional<std::string> ReadQrCode(const Bytes& png) {
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) return std::nullopt;
  const auto path = std::filesystem::temp_directory_path() /
                    ("qr-" + std::to_string(reinterpret_cast<uintptr_t>(&png)) + ".png");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::string text;
  if (FILE* pipe = popen(("zbarimg --raw -q " + path.string()).c_str(), "r")) {
    char buffer[512];
    while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, read);
    pclose(pipe);
  }
  std::filesystem::remove(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Width and height from the PNG's header chunk.
inline std::pair<uint32_t, uint32_t> PngSize(const Bytes& png) {
  auto at = [&](size_t offset) {
    return uint32_t{png.at(offset)} << 24 | uint32_t{png.at(offset + 1)} << 16 |
           uint32_t{png.at(offset + 2)} << 8 | png.at(offset + 3);
  };
  return {at(16), at(20)};
}

}  // namespace Vorkel::Common::Testing
