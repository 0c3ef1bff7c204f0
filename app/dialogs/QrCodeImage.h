#pragma once

#include <string>

namespace Tavri::App::PasswordManager::Components {

// Draws a text as a QR code: a PNG as a data: address, with a quiet zone of four modules, scaled to about
// size pixels square with whole pixels per module so that a camera (or zbarimg) reads it cleanly.
class QrCodeImage {
 public:
  // Throws std::runtime_error when the text does not fit into a QR code.
  static std::string PngDataUrl(const std::string& text, int size);
  // Whether PngDataUrl can draw the text.
  static bool Fits(const std::string& text);
};

}  // namespace Tavri::App::PasswordManager::Components
