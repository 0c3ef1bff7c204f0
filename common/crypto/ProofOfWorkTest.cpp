/*
 * Tests the nonce search, its verification, the two byte-level helpers and the time estimate.
 * Expected digests come from a direct OpenSSL call and nonces are read back by a separate decoder,
 * so the search isn't judged by its own output alone. Parameterised suites cover successful
 * searches and refused arguments; the remaining tests pin down byte order, bit order, limits and
 * error types. The estimate tests depend on the real clock and wait for at least one full
 * measuring period per successful estimate.
 */
#include "common/crypto/ProofOfWork.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "common/proto/Errors.h"

namespace Vorkel::Common {
namespace {

Bytes Sha256Of(std::span<const uint8_t> data) {
  Bytes digest(32);
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_sha256(), nullptr), 1);
  return digest;
}

// Undoes the little-endian layout: the byte at `offset` is the lowest. Each byte is widened to 64
// bits before the shift, since shifts of up to 56 would not fit in an int.
uint64_t ReadNonce(const Bytes& buffer, size_t offset) {
  uint64_t nonce = 0;
  for (size_t i = 0; i < 8; ++i) nonce |= uint64_t{buffer[offset + i]} << (8 * i);
  return nonce;
}

// `offset` places the 8-byte nonce field and `bits` sets the difficulty. The search test tries
// every nonce below the winner again, so each added bit roughly doubles the work of a case.
struct SearchCase {
  const char* name;
  size_t bufferSize;
  int32_t offset;
  int32_t bits;
};

class ProofOfWorkSearchTest : public testing::TestWithParam<SearchCase> {};

// The winning nonce must be the first one that passes: a search that skips nonces or stops early would still
// produce a passing buffer, so every smaller nonce is checked to fail.
TEST_P(ProofOfWorkSearchTest, FindsTheFirstPassingNonceAndLeavesItInTheBuffer) {
  const auto& param = GetParam();
  Bytes buffer(param.bufferSize);
  // The pattern 3, 10, 17, ... gives neighbouring bytes different values, so a shifted or stray
  // write shows up in the comparison with `original`.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
  const Bytes original = buffer;

  const Bytes digest = ProofOfWork::ComputeHash(buffer, param.offset, 8, param.bits);

  EXPECT_EQ(digest, Sha256Of(buffer));
  EXPECT_TRUE(ProofOfWork::HasLeadingZeroBits(digest, param.bits));
  EXPECT_TRUE(ProofOfWork::VerifyHash(buffer, param.bits));
  for (size_t i = 0; i < buffer.size(); ++i) {
    if (i < static_cast<size_t>(param.offset) || i >= static_cast<size_t>(param.offset) + 8) {
      EXPECT_EQ(buffer[i], original[i]) << "byte " << i << " outside the nonce field changed";
    }
  }
  const uint64_t winner = ReadNonce(buffer, static_cast<size_t>(param.offset));
  // The search starts at 1, so a zero here would mean that the nonce was never written or was read
  // from the wrong place.
  ASSERT_GE(winner, 1u);
  // The copy already has the right bytes outside the nonce field, and WriteNonce replaces all
  // eight bytes inside it, so each probe is exactly the buffer the search hashed for that nonce.
  Bytes probe = buffer;
  for (uint64_t nonce = 1; nonce < winner; ++nonce) {
    ProofOfWork::WriteNonce(probe, param.offset, nonce);
    ASSERT_FALSE(ProofOfWork::VerifyHash(probe, param.bits))
        << "nonce " << nonce << " passes but was skipped";
  }
}

// The offsets cover the start, the middle and the very end of a buffer: 32 + 8 = 40 and 25 + 8 =
// 33 leave no spare byte. Zero bits accept any digest, so nonce 1 wins and the loop over smaller
// nonces doesn't run.
INSTANTIATE_TEST_SUITE_P(Difficulties, ProofOfWorkSearchTest,
                         testing::Values(SearchCase{"ZeroBitsTakesNonceOne", 16, 0, 0},
                                         SearchCase{"OneBit", 16, 4, 1}, SearchCase{"WholeByte", 40, 32, 8},
                                         SearchCase{"PartByte", 33, 25, 12},
                                         SearchCase{"TwoBytes", 64, 10, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProofOfWorkTest, ImpossibleDifficultyGivesUpAfterTheAttemptLimit) {
  Bytes buffer(16);
  // Only an all-zero digest would satisfy 256 bits, so the search uses up its 1000 attempts and
  // leaves the last nonce in the buffer.
  EXPECT_THROW(ProofOfWork::ComputeHash(buffer, 0, 8, 256, 1000), ApplicationError);
  EXPECT_EQ(ReadNonce(buffer, 0), 1000u);
}

struct BadArgumentsCase {
  const char* name;
  size_t bufferSize;
  int32_t offset;
  int32_t length;
  int32_t bits;
};

class ProofOfWorkArgumentsTest : public testing::TestWithParam<BadArgumentsCase> {};

TEST_P(ProofOfWorkArgumentsTest, RefusesBeforeTouchingTheBuffer) {
  const auto& param = GetParam();
  // The fill is non-zero so that even the zero bytes of a small nonce would be visible if anything
  // were written before the refusal.
  Bytes buffer(param.bufferSize, 0x55);
  EXPECT_THROW(ProofOfWork::ComputeHash(buffer, param.offset, param.length, param.bits), ArgumentError);
  EXPECT_EQ(buffer, Bytes(param.bufferSize, 0x55));
}

// An offset of 9 with length 8 ends at 17, past the 16 bytes. INT32_MAX plus 1 is refused only
// because the sum is made in 64 bits. Offset 12 with length 0 passes the first check and is caught
// by WriteNonce, since 12 + 8 = 20.
INSTANTIATE_TEST_SUITE_P(Cases, ProofOfWorkArgumentsTest,
                         testing::Values(BadArgumentsCase{"NegativeOffset", 16, -1, 8, 4},
                                         BadArgumentsCase{"OffsetPlusLengthPastEnd", 16, 9, 8, 4},
                                         BadArgumentsCase{"HugeLengthDoesNotOverflow", 16, 1, INT32_MAX, 4},
                                         BadArgumentsCase{"NonceFieldPastEnd", 16, 12, 0, 4},
                                         BadArgumentsCase{"NegativeBits", 16, 0, 8, -1},
                                         BadArgumentsCase{"TooManyBits", 16, 0, 8, 257}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProofOfWorkTest, VerifyHashChecksTheBitCountAndAcceptsAnyBufferAtZeroBits) {
  const Bytes empty;
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_TRUE(ProofOfWork::VerifyHash(empty, 0));
  EXPECT_TRUE(ProofOfWork::VerifyHash(abc, 0));
  // SHA-256("abc") begins with 0xBA, whose top bit is set.
  EXPECT_FALSE(ProofOfWork::VerifyHash(abc, 1));
  EXPECT_THROW(ProofOfWork::VerifyHash(abc, -1), ArgumentError);
  EXPECT_THROW(ProofOfWork::VerifyHash(abc, 257), ArgumentError);
}

TEST(ProofOfWorkTest, WriteNonceIsLittleEndianAndStaysInsideTheBuffer) {
  Bytes buffer(12);
  // The lowest byte, 08, lands at index 2 and the highest, 01, at index 9, leaving two untouched
  // bytes on each side.
  ProofOfWork::WriteNonce(buffer, 2, 0x0102030405060708);
  EXPECT_EQ(buffer, (Bytes{0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0}));

  // Offset 4 is the last that fits, as 4 + 8 = 12. Bytes 2 and 3 keep the 8 and 7 of the earlier
  // write; offset 5 below is one too far.
  ProofOfWork::WriteNonce(buffer, 4, UINT64_MAX);
  EXPECT_EQ(buffer, (Bytes{0, 0, 8, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));

  const Bytes before = buffer;
  EXPECT_THROW(ProofOfWork::WriteNonce(buffer, 5, 1), ArgumentError);
  EXPECT_THROW(ProofOfWork::WriteNonce(buffer, -1, 1), ArgumentError);
  EXPECT_EQ(buffer, before);
  Bytes empty;
  EXPECT_THROW(ProofOfWork::WriteNonce(empty, 0, 1), ArgumentError);
}

struct LeadingZerosCase {
  Bytes digest;
  int32_t bits;
  bool expected;
};

TEST(ProofOfWorkTest, HasLeadingZeroBitsCountsFromTheFirstBytesTopBit) {
  Bytes allZero(32);
  Bytes lastBitSet(32);
  lastBitSet[31] = 0x01;
  // In 0x0F the first set bit is the fifth, so 00 0F has exactly 12 leading zero bits: 12 passes
  // and 13 fails. For `lastBitSet`, 255 bits use the mask 0xFE on the last byte, which ignores its
  // lowest bit, while 256 bits need that byte to be zero.
  const LeadingZerosCase cases[] = {
      {{0x00, 0x0F}, 12, true}, {{0x00, 0x0F}, 13, false}, {{0x00, 0x00}, 16, true}, {{0x00, 0x00}, 9, true},
      {{0x00, 0x00}, 0, true},  {{0x80}, 0, true},         {{0x80}, 1, false},       {{0x7F}, 1, true},
      {{0x01, 0x00}, 8, false}, {{0x00, 0x80}, 9, false},  {allZero, 256, true},     {lastBitSet, 256, false},
      {lastBitSet, 255, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProofOfWork::HasLeadingZeroBits(c.digest, c.bits), c.expected)
        << "bits " << c.bits << ", first byte " << int{c.digest[0]};
  }
}

TEST(ProofOfWorkTest, HasLeadingZeroBitsRefusesADigestTooShortForTheCount) {
  const Bytes oneByte = {0x00};
  EXPECT_TRUE(ProofOfWork::HasLeadingZeroBits(oneByte, 8));
  EXPECT_THROW(ProofOfWork::HasLeadingZeroBits(oneByte, 9), std::out_of_range);
  // This helper has no upper limit of its own on the count. 257 bits need 33 bytes, so a 32-byte
  // digest is refused for its length, not as a bad argument.
  EXPECT_THROW(ProofOfWork::HasLeadingZeroBits(Bytes(32), 257), std::out_of_range);
  EXPECT_THROW(ProofOfWork::HasLeadingZeroBits(oneByte, -1), ArgumentError);
}

TEST(ProofOfWorkTest, EstimateMeasuresForAtLeastTheMeasuringTimeAndScalesWithTheDifficulty) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  // Zero bits mean one expected attempt, so this estimate is simply the measured time of one hash.
  const auto lowEstimate = ProofOfWork::EstimateHashComputationTime(0);
  EXPECT_GE(steady_clock::now() - start, milliseconds(200));

  // One SHA-256 of 64 bytes takes well under a millisecond on any machine that runs these tests.
  EXPECT_GT(lowEstimate.count(), 0.0);
  EXPECT_LT(lowEstimate, milliseconds(1));

  // 2^256 hashes take longer than 10^60 seconds at any conceivable rate, and the value must not overflow.
  const auto highEstimate = ProofOfWork::EstimateHashComputationTime(256);
  EXPECT_TRUE(std::isfinite(highEstimate.count()));
  EXPECT_GT(highEstimate.count(), 1e60);
}

TEST(ProofOfWorkTest, EstimateRefusesBitCountsOutsideTheRangeWithoutMeasuring) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(ProofOfWork::EstimateHashComputationTime(-1), ArgumentError);
  EXPECT_THROW(ProofOfWork::EstimateHashComputationTime(257), ArgumentError);
  // A single measurement would already take 200 ms, so finishing sooner shows that both counts
  // were refused before the timing loop.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace Vorkel::Common
