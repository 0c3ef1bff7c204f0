#pragma once

#include <optional>
#include <string>

#include "common/proto/Keys.h"

namespace Tavri::Client::Context {

// The test a key from the phone passes before the desktop stores it or encrypts to it: a public P-256 key or
// a public hybrid P-256 + ML-KEM-768 key, whose point lies on the curve and whose parts have their sizes.
struct PhoneKeyCheck {
  // Why the key cannot be the phone's public key; none when it can.
  static std::optional<std::string> FindProblem(const Vorkel::Common::Proto::CryptoKey& key);
};

}  // namespace Tavri::Client::Context
