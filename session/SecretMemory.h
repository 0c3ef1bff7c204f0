/*
 * Gives the session code short local names for the shared helpers that wipe secrets.
 */
#pragma once

#include "common/crypto/SecretMemory.h"

namespace Tavri::Client::Context {

using SecretMemory = Vorkel::Common::Crypto::SecretMemory;
template <class Buffer>
using WipedOnExit = Vorkel::Common::Crypto::WipedOnExit<Buffer>;

}  // namespace Tavri::Client::Context
