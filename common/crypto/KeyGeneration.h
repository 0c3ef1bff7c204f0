#pragma once

#include "common/proto/Keys.h"

namespace Vorkel::Common::Crypto::CryptoUtils {

// 32 random bytes as an AES key; the key type is left unset (the symmetric operations look only at the
// length).
Proto::CryptoKey GetRandomSymKey();

}  // namespace Vorkel::Common::Crypto::CryptoUtils
