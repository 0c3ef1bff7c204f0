#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/proto/Base64.h"

// Hashes by which the account services bind a user name to a password hash without seeing the password.
namespace Vorkel::Common::Crypto::CryptoUtils {

// SHA3-256 of the trimmed, lower-cased user name's UTF-8 bytes followed by the password hash: 32 bytes.
Bytes GetUsernamePasswordHashHash(std::string_view userName, std::span<const uint8_t> passwordHash);

// The first two bytes of the SHA3-256 of first || second. Only 16 bits are offered; any other count is an
// ApplicationError.
Bytes GetPasswordHashPartial(std::span<const uint8_t> first, std::span<const uint8_t> second, int32_t bits);

}  // namespace Vorkel::Common::Crypto::CryptoUtils
