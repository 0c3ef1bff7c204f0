#include "common/crypto/mlkem/Keccak.h"

#include <openssl/crypto.h>

namespace Vorkel::Common::Crypto::MlKem::Detail {
namespace {

// FIPS 202 Algorithm 5, rc(t): one output bit of the degree-8 LFSR x^8 + x^6 + x^5 + x^4 + 1.
constexpr bool RoundConstantBit(int t) {
  if (t % 255 == 0) {
    return true;
  }
  unsigned r = 0x01;  // R = 10000000, R[0] being the least significant bit.
  for (int i = 1; i <= t % 255; ++i) {
    r <<= 1;  // R = 0 || R
    const unsigned r8 = (r >> 8) & 1;
    r ^= r8 | (r8 << 4) | (r8 << 5) | (r8 << 6);  // R[0], R[4], R[5], R[6] ^= R[8]
    r &= 0xFF;                                    // Trunc8
  }
  return (r & 1) != 0;
}

// FIPS 202 Algorithm 6 (iota): RC[2^j - 1] = rc(j + 7 * ir) for j = 0..6.
constexpr std::array<std::uint64_t, 24> MakeRoundConstants() {
  std::array<std::uint64_t, 24> rc{};
  for (int ir = 0; ir < 24; ++ir) {
    for (int j = 0; j <= 6; ++j) {
      if (RoundConstantBit(j + 7 * ir)) {
        rc[ir] |= std::uint64_t{1} << ((1 << j) - 1);
      }
    }
  }
  return rc;
}

// FIPS 202 Algorithm 2 (rho): lane (x, y) is rotated by (t + 1)(t + 2) / 2 along the walk starting at (1, 0).
constexpr std::array<int, 25> MakeRhoOffsets() {
  std::array<int, 25> offsets{};
  int x = 1;
  int y = 0;
  for (int t = 0; t < 24; ++t) {
    offsets[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
    const int nextY = (2 * x + 3 * y) % 5;
    x = y;
    y = nextY;
  }
  return offsets;
}

// FIPS 202 Algorithm 3 (pi): A'[x, y] = A[(x + 3y) mod 5, x]. Entry x + 5y holds the source lane index.
constexpr std::array<int, 25> MakePiSources() {
  std::array<int, 25> sources{};
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) {
      sources[x + 5 * y] = (x + 3 * y) % 5 + 5 * x;
    }
  }
  return sources;
}

constexpr auto kRoundConstants = MakeRoundConstants();
constexpr auto kRhoOffsets = MakeRhoOffsets();
constexpr auto kPiSources = MakePiSources();

static_assert(kRoundConstants[0] == 0x0000000000000001ULL);
static_assert(kRoundConstants[1] == 0x0000000000008082ULL);
static_assert(kRoundConstants[23] == 0x8000000080008008ULL);
static_assert(kRhoOffsets[1] == 1 && kRhoOffsets[2] == 62 && kRhoOffsets[24] == 14);

// The permutation body, instantiated below once for any x86-64 / other CPU and once for CPUs with BMI1, whose
// and-not instruction (andn) shortens chi by a quarter.
[[gnu::always_inline]] inline void Permute(KeccakState& state) noexcept {
  // Every index below is a compile-time constant after unrolling, so the lanes live in registers.
  std::uint64_t a[25];
  std::uint64_t b[25];
  std::uint64_t c[5];
  std::uint64_t d[5];
#pragma GCC unroll 25
  for (int i = 0; i < 25; ++i) {
    a[i] = state[i];
  }
#pragma GCC unroll 2
  for (int round = 0; round < 24; ++round) {
    // theta
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) {
      c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    }
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) {
      d[x] = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
    }
    // theta applied on the fly, then rho and pi
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) {
      const int source = kPiSources[i];
      b[i] = std::rotl(a[source] ^ d[source % 5], kRhoOffsets[source]);
    }
    // chi
#pragma GCC unroll 5
    for (int y = 0; y < 25; y += 5) {
#pragma GCC unroll 5
      for (int x = 0; x < 5; ++x) {
        a[y + x] = b[y + x] ^ (~b[y + (x + 1) % 5] & b[y + (x + 2) % 5]);
      }
    }
    // iota
    a[0] ^= kRoundConstants[round];
  }
#pragma GCC unroll 25
  for (int i = 0; i < 25; ++i) {
    state[i] = a[i];
  }
}

void PermuteGeneric(KeccakState& state) noexcept { Permute(state); }

#if defined(__x86_64__) && defined(__GNUC__)
#define VORKEL_MLKEM_KECCAK_DISPATCH 1
[[gnu::target("bmi")]] void PermuteBmi(KeccakState& state) noexcept { Permute(state); }

using PermuteFunction = void (*)(KeccakState&) noexcept;

PermuteFunction SelectPermutation() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi") ? &PermuteBmi : &PermuteGeneric;
}
#endif

}  // namespace

void KeccakF1600(KeccakState& state) noexcept {
#ifdef VORKEL_MLKEM_KECCAK_DISPATCH
  static const PermuteFunction permute = SelectPermutation();
  permute(state);
#else
  PermuteGeneric(state);
#endif
}

void Wipe(void* data, std::size_t size) noexcept { OPENSSL_cleanse(data, size); }

// Called from where the permutations were called, its frame lies over theirs, which take less than 200 bytes.
[[gnu::noinline]] void WipePermutationStack() noexcept {
  unsigned char scratch[512];
  Wipe(scratch, sizeof scratch);
}

}  // namespace Vorkel::Common::Crypto::MlKem::Detail
