#pragma once

#include <filesystem>
#include <string>

namespace Tavri::Testing {

// Writes the text as a QR code into a PNG file, black on white with a quiet zone, large enough for zbarimg.
// The harness's own tests read it back as a phone's camera would read the app's window.
void WriteQrPng(const std::string& text, const std::filesystem::path& file);

}  // namespace Tavri::Testing
