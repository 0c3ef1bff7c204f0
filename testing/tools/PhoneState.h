#pragma once

#include <filesystem>

#include "common/proto/Keys.h"
#include "tunnel/AsymKeyItem.h"

namespace Tavri::Testing {

// What the phone simulator keeps between runs, in a folder of its own: the key pair it pairs with and the
// key-encryption key under which it wraps data keys. With both kept, a desktop paired in an earlier run
// neither pairs again nor loses the keys it had wrapped.
struct PhoneState {
  Tunnel::Client::AsymKeyItem key;
  Vorkel::Common::Proto::CryptoKey kek;
  // Whether this run made the state, finding none.
  bool created = false;

  // Reads the folder's state, or makes a fresh one and writes it there; a damaged file fails.
  static PhoneState LoadOrCreate(const std::filesystem::path& folder);
};

}  // namespace Tavri::Testing
