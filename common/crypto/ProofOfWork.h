#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <span>

#include "common/proto/Base64.h"

namespace Vorkel::Common {

// Hash-based proof of work: a nonce, written little-endian into an 8-byte field of the caller's buffer, makes
// the SHA-256 digest of the whole buffer begin with a number of zero bits (counted from the first byte's top
// bit).
struct ProofOfWork {
  static constexpr int32_t kMaxDifficultyBits = 256;
  static constexpr size_t kNonceSize = 8;
  // Every nonce from 1 up to the largest 64-bit value.
  static constexpr uint64_t kAllNonces = std::numeric_limits<uint64_t>::max();

  // Tries nonces 1, 2, 3, ... at the offset and returns the digest of the first buffer that passes; the
  // buffer keeps that nonce. `length` only bounds the offset check. After `maxAttempts` nonces without
  // success the search gives up with an ApplicationError (the buffer then holds the last nonce tried): with
  // 2^bits expected attempts, a high difficulty would otherwise keep the caller busy for ever.
  static Bytes ComputeHash(std::span<uint8_t> buffer, int32_t nonceOffset, int32_t length, int32_t bits,
                           uint64_t maxAttempts = kAllNonces);

  static bool VerifyHash(std::span<const uint8_t> buffer, int32_t bits);

  // Measures this machine's hash rate for about 200 ms and scales it to the 2^bits expected attempts.
  static std::chrono::duration<double> EstimateHashComputationTime(int32_t bits);

  static void WriteNonce(std::span<uint8_t> buffer, int32_t offset, uint64_t nonce);

  // A digest shorter than the bits need is a std::out_of_range error.
  static bool HasLeadingZeroBits(std::span<const uint8_t> digest, int32_t bits);
};

}  // namespace Vorkel::Common
