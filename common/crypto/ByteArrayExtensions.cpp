/*
 * Turns bytes into base64 text by passing them straight to Base64::Encode.
 */
#include "common/crypto/ByteArrayExtensions.h"

#include "common/proto/Base64.h"

namespace Vorkel::Common::Extensions {

std::string ByteArrayExtensions::ToString64(std::span<const uint8_t> bytes) { return Base64::Encode(bytes); }

}  // namespace Vorkel::Common::Extensions
