#pragma once

#include "vault/Secret.pb.h"

namespace Tavri::App::PasswordManager::Client::Proto::Records {

struct Secret {
  // A padding as the vault writes it: empty or 'p' characters only, of any length. A secret with any other
  // padding was not written by this system.
  static bool IsValidPadding(const Proto::Secret& secret);
};

}  // namespace Tavri::App::PasswordManager::Client::Proto::Records
