/*
 * Checks the ML-KEM polynomial helpers against results worked out another way: plain integer
 * arithmetic for compression and reduction, a schoolbook product for the NTT, and round trips for
 * the byte formats. Random inputs come from fixed seeds, so a failure can be repeated. The product
 * test also shows the order of calls: Ntt on both factors, MultiplyNttsAccumulate,
 * InvNttFromMontgomery, then Canonicalize before comparing.
 */
#include "common/crypto/mlkem/Poly.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace Vorkel::Common::Crypto::MlKem::Detail {
namespace {

TEST(PolyTest, CompressMatchesDefinitionForEveryResidue) {
  // Compress_d(x) = round(2^d x / q) mod 2^d, round(y) = floor(y + 1/2) (section 2.3 and 4.2.1).
  for (int d : {1, 4, 5, 10, 11}) {
    for (std::uint32_t x = 0; x < kQ; ++x) {
      // Rounds without fractions as floor((2^(d+1) x + q) / 2q). For d = 1, x = 832 gives 6657 /
      // 6658 = 0 and x = 833 gives 6661 / 6658 = 1; x = 3328 gives 2, which the mask wraps to 0.
      const std::uint32_t expected =
          static_cast<std::uint32_t>(((std::uint64_t{x} << (d + 1)) + kQ) / (2 * kQ)) & ((1u << d) - 1);
      ASSERT_EQ(Compress(x, d), expected) << "d " << d << " x " << x;
    }
  }
}

TEST(PolyTest, CanonicalizeReducesEveryInt16) {
  // Steps of 256 divide the 65536 values evenly, so each int16 is tested once.
  for (int start = -32768; start < 32768; start += kN) {
    Poly p;
    for (int i = 0; i < kN; ++i) {
      p.c[i] = static_cast<std::int16_t>(start + i);
    }
    Canonicalize(p);
    for (int i = 0; i < kN; ++i) {
      // The remainder of a negative number is negative or zero in C++, hence the second step: -1
      // becomes 3328.
      const int expected = ((start + i) % kQ + kQ) % kQ;
      ASSERT_EQ(p.c[i], expected) << (start + i);
    }
  }
}

// Sum of three products in Z_q[X] / (X^256 + 1) through the NTT, against the schoolbook sum. The last trials
// use the extreme inputs +-q allowed by Ntt, where an intermediate overflowing 16 bits would show.
TEST(PolyTest, NttProductsMatchSchoolbookNegacyclicProducts) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coefficient(-kQ, kQ);
  std::bernoulli_distribution sign;
  for (int trial = 0; trial < 12; ++trial) {
    const bool extreme = trial >= 8;
    Poly f[3];
    Poly g[3];
    std::vector<std::int64_t> expected(kN, 0);
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < kN; ++i) {
        f[k].c[i] = static_cast<std::int16_t>(extreme ? (sign(random) ? kQ : -kQ) : coefficient(random));
        g[k].c[i] = static_cast<std::int16_t>(extreme ? (sign(random) ? kQ : -kQ) : coefficient(random));
      }
      for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
          // Up to 768 products of about 11 million meet in one coefficient, which is too much for
          // 32 bits.
          const std::int64_t product = std::int64_t{f[k].c[i]} * g[k].c[j];
          expected[(i + j) % kN] += i + j < kN ? product : -product;  // X^256 = -1
        }
      }
      // Ntt overwrites its input, so the schoolbook sum must be finished first.
      Ntt(f[k]);
      Ntt(g[k]);
    }
    Poly h;
    MultiplyNttsAccumulate(h, f, g, 3);
    InvNttFromMontgomery(h);
    Canonicalize(h);
    for (int i = 0; i < kN; ++i) {
      ASSERT_EQ(h.c[i], ((expected[i] % kQ) + kQ) % kQ) << "trial " << trial << " i " << i;
    }
  }
}

TEST(PolyTest, ByteDecode12FlagsExactlyTheUnreducedValues) {
  Poly original;
  for (int i = 0; i < kN; ++i) {
    original.c[i] = static_cast<std::int16_t>(i * 13 % kQ);
  }
  std::array<std::uint8_t, kPolyBytes> valid;
  ByteEncode12(original, valid.data());
  // Coefficient 77 (odd) takes the upper nibble of byte 115 and all of byte 116.
  for (unsigned value : {0u, 1u, 3328u, 3329u, 3330u, 4095u}) {
    auto encoded = valid;
    // The lower nibble of byte 115 belongs to coefficient 76 and is kept. For 3329 = 0xD01 the
    // upper nibble becomes 1 and byte 116 becomes 0xD0.
    encoded[115] = static_cast<std::uint8_t>((encoded[115] & 0x0F) | ((value & 0x0F) << 4));
    encoded[116] = static_cast<std::uint8_t>(value >> 4);
    Poly decoded;
    EXPECT_EQ(ByteDecode12(encoded.data(), decoded), value < 3329u) << value;
    // A flagged value still decodes, to its residue: 4095 gives 766.
    EXPECT_EQ(decoded.c[77], static_cast<int>(value % 3329u)) << value;
    std::array<std::uint8_t, kPolyBytes> reencoded;
    ByteEncode12(decoded, reencoded.data());
    EXPECT_EQ(reencoded == encoded, value < 3329u) << value;
  }
}

TEST(PolyTest, MessageSurvivesDecompressAndCompress) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 8; ++trial) {
    std::array<std::uint8_t, 32> message;
    for (auto& byte : message) {
      byte = static_cast<std::uint8_t>(random());
    }
    Poly p;
    MessageToPoly(message.data(), p);
    std::array<std::uint8_t, 32> back;
    PolyToMessage(p, back.data());
    EXPECT_EQ(back, message);
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::MlKem::Detail
