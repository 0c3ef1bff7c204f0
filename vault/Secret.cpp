/*
 * Tests a secret's padding one character at a time; std::all_of accepts an empty padding and stops
 * at the first mismatch.
 */
#include "vault/Secret.h"

#include <algorithm>

namespace Tavri::App::PasswordManager::Client::Proto::Records {

bool Secret::IsValidPadding(const Proto::Secret& secret) {
  const auto& padding = secret.padding();
  return std::all_of(padding.begin(), padding.end(), [](char c) { return c == 'p'; });
}

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
