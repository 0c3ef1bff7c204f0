/*
 * Searches for, checks and prices a proof of work over a caller's buffer. The search writes each
 * candidate nonce into the buffer, hashes the whole buffer and tests the digest's leading bits;
 * verification runs the same hash and bit test once, so both agree on what passes. The time
 * estimate runs the same write-and-hash step against a clock. Each hashing call builds its own
 * digest context, so calls share no state except the buffer a caller passes in.
 */
#include "common/crypto/ProofOfWork.h"

#include <openssl/evp.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/proto/Errors.h"

namespace Vorkel::Common {
namespace {

constexpr auto kMeasuringTime = std::chrono::milliseconds(200);
constexpr size_t kMeasuringBufferSize = 64;

void CheckBits(int32_t bits) {
  if (bits < 0 || bits > ProofOfWork::kMaxDifficultyBits) {
    throw ArgumentError("bits: the difficulty must be from 0 to 256 bits, not " + std::to_string(bits) + ".");
  }
}

// One digest context reused for every hash of a search, since setting one up costs more than hashing a short
// buffer.
class Sha256 {
 public:
  Sha256()
      : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free),
        context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!md_ || !context_) {
      throw CryptographicError("SHA-256 is not available from the cryptography library.");
    }
  }

  // Each call initialises the context again, so nothing from the previous buffer leaks into the
  // next digest. A size other than 32 counts as a failure.
  void Hash(std::span<const uint8_t> data, uint8_t (&digest)[32]) {
    unsigned int size = 0;
    if (EVP_DigestInit_ex2(context_.get(), md_.get(), nullptr) != 1 ||
        EVP_DigestUpdate(context_.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context_.get(), digest, &size) != 1 || size != 32) {
      throw CryptographicError("SHA-256 hashing failed.");
    }
  }

 private:
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md_;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

}  // namespace

Bytes ProofOfWork::ComputeHash(std::span<uint8_t> buffer, int32_t nonceOffset, int32_t length, int32_t bits,
                               uint64_t maxAttempts) {
  // The sum is taken in 64 bits because a large `length` would overflow int32_t. This check
  // doesn't cover the nonce field itself: WriteNonce makes its own 8-byte check on the first
  // attempt.
  if (nonceOffset < 0 || int64_t{nonceOffset} + length > static_cast<int64_t>(buffer.size())) {
    throw ArgumentError("nonceOffset: the offset " + std::to_string(nonceOffset) + " with length " +
                        std::to_string(length) + " does not fit in a buffer of " +
                        std::to_string(buffer.size()) + " bytes.");
  }
  CheckBits(bits);

  Sha256 sha256;
  uint8_t digest[32];
  for (uint64_t nonce = 1; nonce <= maxAttempts; ++nonce) {
    WriteNonce(buffer, nonceOffset, nonce);
    sha256.Hash(buffer, digest);
    if (HasLeadingZeroBits(digest, bits)) return Bytes(std::begin(digest), std::end(digest));
    // With the limit at the largest 64-bit value, ++nonce would wrap to 0 and the loop condition
    // would stay true for ever.
    if (nonce == kAllNonces) break;
  }
  throw ApplicationError("No nonce within " + std::to_string(maxAttempts) + " attempts gives a digest with " +
                         std::to_string(bits) + " leading zero bits.");
}

bool ProofOfWork::VerifyHash(std::span<const uint8_t> buffer, int32_t bits) {
  CheckBits(bits);
  uint8_t digest[32];
  Sha256().Hash(buffer, digest);
  return HasLeadingZeroBits(digest, bits);
}

std::chrono::duration<double> ProofOfWork::EstimateHashComputationTime(int32_t bits) {
  CheckBits(bits);
  uint8_t buffer[kMeasuringBufferSize] = {};
  uint8_t digest[32];
  Sha256 sha256;
  uint64_t hashes = 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::duration::zero();
  // The clock is read before each hash, so the final `elapsed` covers every counted hash and is at
  // least 200 ms.
  while ((elapsed = std::chrono::steady_clock::now() - start) < kMeasuringTime) {
    WriteNonce(buffer, 0, ++hashes);
    sha256.Hash(buffer, digest);
  }
  const double rate = static_cast<double>(hashes) / std::chrono::duration<double>(elapsed).count();
  // The rate is 0 if the first clock reading already exceeds the measuring time. Returning the
  // maximum avoids a division by zero.
  if (!(rate > 0)) return std::chrono::duration<double>::max();
  // At 1,000,000 hashes a second, 20 bits give 1048576 / 1000000, about 1.05 seconds. Even 2^256
  // fits in a double.
  return std::chrono::duration<double>(std::ldexp(1.0, bits) / rate);
}

void ProofOfWork::WriteNonce(std::span<uint8_t> buffer, int32_t offset, uint64_t nonce) {
  if (offset < 0 || static_cast<uint64_t>(offset) + kNonceSize > buffer.size()) {
    throw ArgumentError("offset: the 8-byte nonce at offset " + std::to_string(offset) +
                        " does not fit in a buffer of " + std::to_string(buffer.size()) + " bytes.");
  }
  for (size_t i = 0; i < kNonceSize; ++i)
    buffer[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(nonce >> (8 * i));
}

bool ProofOfWork::HasLeadingZeroBits(std::span<const uint8_t> digest, int32_t bits) {
  if (bits < 0) throw ArgumentError("bits: a count of leading zero bits cannot be negative.");
  const size_t wholeBytes = static_cast<size_t>(bits) / 8;
  const int remainder = bits % 8;
  if (digest.size() < wholeBytes + (remainder != 0 ? 1 : 0)) {
    throw std::out_of_range("The digest of " + std::to_string(digest.size()) +
                            " bytes is too short to hold " + std::to_string(bits) + " leading zero bits.");
  }
  for (size_t i = 0; i < wholeBytes; ++i) {
    if (digest[i] != 0) return false;
  }
  if (remainder == 0) return true;
  // The mask keeps the top `remainder` bits of the next byte. For 12 bits, one whole byte must be
  // zero and the mask is 0xF0, so 00 0F passes and 00 10 fails.
  const auto mask = static_cast<uint8_t>(0xFF << (8 - remainder));
  return (digest[wholeBytes] & mask) == 0;
}

}  // namespace Vorkel::Common
