/*
 * Turns a double into text with std::to_chars, which ignores the locale, so 30.5 never becomes
 * 30,5.
 */
#include "app/views/Zzz.h"

#include <charconv>

namespace Tavri::App::PasswordManager::Components {

std::string zzz::ToInvariantString(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace Tavri::App::PasswordManager::Components
