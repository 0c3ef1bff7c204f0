#include "common/crypto/mlkem/Poly.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/crypto/mlkem/Keccak.h"

namespace Vorkel::Common::Crypto::MlKem::Detail {
namespace {

constexpr std::int16_t kQInv = -3327;           // q^-1 mod 2^16 (62209) as a signed 16-bit value
constexpr std::int16_t kBarrettFactor = 20159;  // round(2^26 / q)
constexpr std::int16_t kQ16 = kQ;
constexpr std::int32_t kMontgomeryR = (1 << 16) % kQ;
constexpr int kCompressShift = 36;
constexpr std::uint64_t kCompressFactor = (std::uint64_t{1} << kCompressShift) / kQ + 1;  // ceil(2^36 / q)

static_assert(static_cast<std::uint16_t>(kQ * kQInv) == 1);

constexpr std::int32_t PowMod(std::int32_t base, int exponent) {
  std::int32_t result = 1;
  for (int i = 0; i < exponent; ++i) {
    result = result * base % kQ;
  }
  return result;
}

constexpr int BitRev7(int i) {
  int r = 0;
  for (int bit = 0; bit < 7; ++bit) {
    r |= ((i >> bit) & 1) << (6 - bit);
  }
  return r;
}

// x * 2^16 mod q as the representative in (-q/2, q/2].
constexpr std::int16_t ToMontgomeryCentered(std::int32_t x) {
  std::int32_t r = x * kMontgomeryR % kQ;
  if (r > kQ / 2) {
    r -= kQ;
  }
  return static_cast<std::int16_t>(r);
}

// zeta^BitRev7(i) with zeta = 17 (section 4.3), in Montgomery form, for the NTT layers.
constexpr std::array<std::int16_t, 128> MakeZetas() {
  std::array<std::int16_t, 128> zetas{};
  for (int i = 0; i < 128; ++i) {
    zetas[i] = ToMontgomeryCentered(PowMod(17, BitRev7(i)));
  }
  return zetas;
}

// zeta^(2 BitRev7(i) + 1) (section 4.3.1, equation 4.34), in Montgomery form, for BaseCaseMultiply.
constexpr std::array<std::int16_t, 128> MakeGammas() {
  std::array<std::int16_t, 128> gammas{};
  for (int i = 0; i < 128; ++i) {
    gammas[i] = ToMontgomeryCentered(PowMod(17, 2 * BitRev7(i) + 1));
  }
  return gammas;
}

constexpr auto kZetas = MakeZetas();
constexpr auto kZetasQInv = [] {
  std::array<std::int16_t, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = static_cast<std::int16_t>(kZetas[i] * kQInv);  // zeta q^-1 mod 2^16, see MontgomeryMultiply
  }
  return table;
}();
constexpr auto kGammas = MakeGammas();
constexpr auto kGammasQInv = [] {
  std::array<std::int16_t, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = static_cast<std::int16_t>(kGammas[i] * kQInv);
  }
  return table;
}();
constexpr std::int16_t kMontgomeryRSquared = static_cast<std::int16_t>(kMontgomeryR * kMontgomeryR % kQ);
// 128^-1 = 3303 (Algorithm 10, line 14) times 2^32: one Montgomery multiplication by it scales by 2^16 / 128.
constexpr std::int16_t kInvNttFactor =
    static_cast<std::int16_t>(std::int64_t{3303} * kMontgomeryR % kQ * kMontgomeryR % kQ);

static_assert(PowMod(17, 128) == kQ - 1);  // 17 is a primitive 256-th root of unity
static_assert(3303 * 128 % kQ == 1);
static_assert(kMontgomeryRSquared == 1353 && kInvNttFactor == 1441);

// High and low 16 bits of a 16 x 16-bit signed product (the pmulhw / pmullw of SIMD units).
inline std::int16_t MulHigh(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>((static_cast<std::int32_t>(a) * b) >> 16);
}
inline std::int16_t MulLow(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(a) * b);
}

// Montgomery multiplication: a b 2^-16 mod q. With t = a b q^-1 mod 2^16, a b - t q is divisible by 2^16;
// as t q and a b agree in their low 16 bits, (a b - t q) / 2^16 = high(a b) - high(t q) exactly, which keeps
// everything in 16-bit lanes that the compiler vectorises. bQInv = b q^-1 mod 2^16 (precomputed for
// constants). In: |a b| < q 2^15. Out: |r| < q.
inline std::int16_t MontgomeryMultiply(std::int16_t a, std::int16_t b, std::int16_t bQInv) {
  const std::int16_t t = MulLow(a, bQInv);
  return static_cast<std::int16_t>(MulHigh(a, b) - MulHigh(t, kQ16));
}

inline std::int16_t MontgomeryMultiply(std::int16_t a, std::int16_t b) {
  return MontgomeryMultiply(a, b, MulLow(b, kQInv));
}

// a mod q as a representative in [-(q-1)/2, (q-1)/2] (checked for every int16). In: any int16.
// t = round(a v / 2^26) with v = round(2^26 / q); floor((floor(a v / 2^16) + 2^9) / 2^10) is the same integer
// and keeps to 16-bit lanes. a - t q is small, so it can be computed modulo 2^16.
inline std::int16_t BarrettReduce(std::int16_t a) {
  const auto t = static_cast<std::int16_t>((MulHigh(a, kBarrettFactor) + (1 << 9)) >> 10);
  return static_cast<std::int16_t>(a - MulLow(t, kQ16));
}

inline std::int16_t CanonicalCoefficient(std::int16_t a) {
  std::int16_t r = BarrettReduce(a);
  r = static_cast<std::int16_t>(r + ((r >> 15) & kQ));
  return r;
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Appends the values below q read from 3-byte groups of buf (Algorithm 7, lines 5 to 13) to out, which has
// room for kN + 1 values. Every candidate is stored and the count advanced only if it is accepted, which
// avoids a hard-to-predict branch per candidate; a candidate stored past kN is ignored. Returns the count.
int ParseUniform(std::int16_t* out, int count, const std::uint8_t* buf, std::size_t size) {
  for (std::size_t pos = 0; pos + 3 <= size && count < kN; pos += 3) {
    const int d1 = buf[pos] | ((buf[pos + 1] & 0x0F) << 8);
    const int d2 = (buf[pos + 1] >> 4) | (buf[pos + 2] << 4);
    out[count] = static_cast<std::int16_t>(d1);
    count += d1 < kQ;
    out[count] = static_cast<std::int16_t>(d2);
    count += (d2 < kQ) & (count < kN);
  }
  return count;
}

// One layer of Algorithm 9: blocks of 2 Len coefficients, butterflies (f[j], f[j + Len]) with zeta[k].
template <int Len>
inline void NttLayer(std::int16_t* __restrict f, int& k) {
  for (int start = 0; start < kN; start += 2 * Len) {
    const std::int16_t zeta = kZetas[k];
    const std::int16_t zetaQInv = kZetasQInv[k];
    ++k;
    for (int j = start; j < start + Len; ++j) {
      const std::int16_t t = MontgomeryMultiply(f[j + Len], zeta, zetaQInv);
      f[j + Len] = static_cast<std::int16_t>(f[j] - t);
      f[j] = static_cast<std::int16_t>(f[j] + t);
    }
  }
}

// One layer of Algorithm 10, walking the zetas backwards. Sums double in size per layer, so Reduce is set on
// every third layer; differences go through a Montgomery multiplication and stay below q.
template <int Len, bool Reduce>
inline void InvNttLayer(std::int16_t* __restrict f, int& k) {
  for (int start = 0; start < kN; start += 2 * Len) {
    const std::int16_t zeta = kZetas[k];
    const std::int16_t zetaQInv = kZetasQInv[k];
    --k;
    for (int j = start; j < start + Len; ++j) {
      const std::int16_t t = f[j];
      const auto sum = static_cast<std::int16_t>(t + f[j + Len]);
      f[j] = Reduce ? BarrettReduce(sum) : sum;
      f[j + Len] = MontgomeryMultiply(static_cast<std::int16_t>(f[j + Len] - t), zeta, zetaQInv);
    }
  }
}

#if defined(__SSE2__)
// The two innermost layers (Len 4 and 2) have butterflies within 8 coefficients, too short for the compiler
// to vectorise. With SSE2 (every x86-64 CPU) they are regrouped by hand: the low and high halves of each
// block are gathered into one vector each, one zeta per block is repeated across its lanes, and the
// butterflies run 8 at a time before the halves are interleaved back.

// zetas[first + direction * b] repeated `repeat` times for block b, in block order, 128 entries in all.
constexpr std::array<std::int16_t, 128> ExpandZetas(int first, int direction, int repeat) {
  std::array<std::int16_t, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = kZetas[first + direction * (i / repeat)];
  }
  return table;
}

alignas(16) constexpr auto kNttZetasLen4 = ExpandZetas(32, 1, 4);
alignas(16) constexpr auto kNttZetasLen2 = ExpandZetas(64, 1, 2);
alignas(16) constexpr auto kInvNttZetasLen2 = ExpandZetas(127, -1, 2);
alignas(16) constexpr auto kInvNttZetasLen4 = ExpandZetas(63, -1, 4);

inline __m128i MontgomeryMultiply8(__m128i a, __m128i b) {
  const __m128i t = _mm_mullo_epi16(a, _mm_mullo_epi16(b, _mm_set1_epi16(kQInv)));
  return _mm_sub_epi16(_mm_mulhi_epi16(a, b), _mm_mulhi_epi16(t, _mm_set1_epi16(kQ16)));
}

inline __m128i LoadZetas(const std::array<std::int16_t, 128>& table, int i) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table.data() + 8 * i));
}

// Splits 16 coefficients into the low and high halves of their blocks of 2 Len, and back.
template <int Len>
inline void Gather(__m128i v0, __m128i v1, __m128i& lo, __m128i& hi) {
  if constexpr (Len == 2) {  // 32-bit lanes [A B C D] [E F G H], blocks AB CD EF GH -> [A C E G] [B D F H]
    v0 = _mm_shuffle_epi32(v0, _MM_SHUFFLE(3, 1, 2, 0));
    v1 = _mm_shuffle_epi32(v1, _MM_SHUFFLE(3, 1, 2, 0));
  }
  lo = _mm_unpacklo_epi64(v0, v1);
  hi = _mm_unpackhi_epi64(v0, v1);
}

template <int Len>
inline void Scatter(__m128i lo, __m128i hi, __m128i* out) {
  if constexpr (Len == 2) {
    _mm_store_si128(out, _mm_unpacklo_epi32(lo, hi));
    _mm_store_si128(out + 1, _mm_unpackhi_epi32(lo, hi));
  } else {
    _mm_store_si128(out, _mm_unpacklo_epi64(lo, hi));
    _mm_store_si128(out + 1, _mm_unpackhi_epi64(lo, hi));
  }
}

template <int Len>
inline void NttSmallLayer(std::int16_t* f, const std::array<std::int16_t, 128>& zetas) {
  auto* v = reinterpret_cast<__m128i*>(f);
  for (int i = 0; i < kN / 16; ++i) {
    __m128i lo;
    __m128i hi;
    Gather<Len>(_mm_load_si128(v + 2 * i), _mm_load_si128(v + 2 * i + 1), lo, hi);
    const __m128i t = MontgomeryMultiply8(hi, LoadZetas(zetas, i));
    Scatter<Len>(_mm_add_epi16(lo, t), _mm_sub_epi16(lo, t), v + 2 * i);
  }
}

template <int Len>
inline void InvNttSmallLayer(std::int16_t* f, const std::array<std::int16_t, 128>& zetas) {
  auto* v = reinterpret_cast<__m128i*>(f);
  for (int i = 0; i < kN / 16; ++i) {
    __m128i lo;
    __m128i hi;
    Gather<Len>(_mm_load_si128(v + 2 * i), _mm_load_si128(v + 2 * i + 1), lo, hi);
    Scatter<Len>(_mm_add_epi16(lo, hi), MontgomeryMultiply8(_mm_sub_epi16(hi, lo), LoadZetas(zetas, i)),
                 v + 2 * i);
  }
}
#endif

// Layers Len = 4 and 2 of Algorithm 9 (zetas 32 to 127).
inline void NttInnerLayers(std::int16_t* f, int& k) {
#if defined(__SSE2__)
  NttSmallLayer<4>(f, kNttZetasLen4);
  NttSmallLayer<2>(f, kNttZetasLen2);
  k += 96;
#else
  NttLayer<4>(f, k);
  NttLayer<2>(f, k);
#endif
}

// Layers Len = 2 and 4 of Algorithm 10 (zetas 127 down to 32), without reduction.
inline void InvNttInnerLayers(std::int16_t* f, int& k) {
#if defined(__SSE2__)
  InvNttSmallLayer<2>(f, kInvNttZetasLen2);
  InvNttSmallLayer<4>(f, kInvNttZetasLen4);
  k -= 96;
#else
  InvNttLayer<2, false>(f, k);
  InvNttLayer<4, false>(f, k);
#endif
}

}  // namespace

void Ntt(Poly& p) noexcept {
  std::int16_t* f = p.c.data();
  int k = 1;
  NttLayer<128>(f, k);
  NttLayer<64>(f, k);
  NttLayer<32>(f, k);
  NttLayer<16>(f, k);
  NttLayer<8>(f, k);
  NttInnerLayers(f, k);
  for (int j = 0; j < kN; ++j) {
    f[j] = BarrettReduce(f[j]);
  }
}

void InvNttFromMontgomery(Poly& p) noexcept {
  std::int16_t* f = p.c.data();
  int k = 127;
  // Bound on |f| after each layer, from |f| < q: 2q, 4q, q (reduced), 2q, 4q, q (reduced from < 8q), 2q.
  InvNttInnerLayers(f, k);
  InvNttLayer<8, true>(f, k);
  InvNttLayer<16, false>(f, k);
  InvNttLayer<32, false>(f, k);
  InvNttLayer<64, true>(f, k);
  InvNttLayer<128, false>(f, k);
  const std::int16_t factorQInv = MulLow(kInvNttFactor, kQInv);
  for (int j = 0; j < kN; ++j) {
    f[j] = MontgomeryMultiply(f[j], kInvNttFactor, factorQInv);
  }
}

void MultiplyNttsAccumulate(Poly& out, const Poly* a, const Poly* b, int count) noexcept {
  // BaseCaseMultiply (Algorithm 12), c0 = a0 b0 + a1 b1 gamma and c1 = a0 b1 + a1 b0, with every product a
  // Montgomery multiplication (each term carries 2^-16, |term| < q): the sum over count <= 3 stays below 6q.
  std::int16_t* __restrict h = out.c.data();
  for (int j = 0; j < kN; ++j) {
    h[j] = 0;
  }
  for (int k = 0; k < count; ++k) {
    const std::int16_t* __restrict f = a[k].c.data();
    const std::int16_t* __restrict g = b[k].c.data();
    for (int i = 0; i < kN / 2; ++i) {
      const std::int16_t a0 = f[2 * i];
      const std::int16_t a1 = f[2 * i + 1];
      const std::int16_t b0 = g[2 * i];
      const std::int16_t b1 = g[2 * i + 1];
      const std::int16_t a1b1 = MontgomeryMultiply(a1, b1);
      h[2 * i] = static_cast<std::int16_t>(h[2 * i] + MontgomeryMultiply(a0, b0) +
                                           MontgomeryMultiply(a1b1, kGammas[i], kGammasQInv[i]));
      h[2 * i + 1] =
          static_cast<std::int16_t>(h[2 * i + 1] + MontgomeryMultiply(a0, b1) + MontgomeryMultiply(a1, b0));
    }
  }
  for (int j = 0; j < kN; ++j) {
    h[j] = BarrettReduce(h[j]);
  }
}

void FromMontgomery(Poly& p) noexcept {
  for (auto& x : p.c) {
    x = MontgomeryMultiply(x, kMontgomeryRSquared);
  }
}

void Add(Poly& p, const Poly& other) noexcept {
  for (int j = 0; j < kN; ++j) {
    p.c[j] = static_cast<std::int16_t>(p.c[j] + other.c[j]);
  }
}

void Subtract(Poly& p, const Poly& other) noexcept {
  for (int j = 0; j < kN; ++j) {
    p.c[j] = static_cast<std::int16_t>(p.c[j] - other.c[j]);
  }
}

void Canonicalize(Poly& p) noexcept {
  for (auto& x : p.c) {
    x = CanonicalCoefficient(x);
  }
}

void ByteEncode12(const Poly& p, std::uint8_t* out) noexcept {
  for (int i = 0; i < kN / 2; ++i) {
    const auto a = static_cast<std::uint16_t>(p.c[2 * i]);
    const auto b = static_cast<std::uint16_t>(p.c[2 * i + 1]);
    out[3 * i] = static_cast<std::uint8_t>(a);
    out[3 * i + 1] = static_cast<std::uint8_t>((a >> 8) | (b << 4));
    out[3 * i + 2] = static_cast<std::uint8_t>(b >> 4);
  }
}

bool ByteDecode12(const std::uint8_t* in, Poly& p) noexcept {
  std::uint32_t unreduced = 0;
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint32_t raw[2] = {in[3 * i] | ((in[3 * i + 1] & 0x0Fu) << 8),
                                  (in[3 * i + 1] >> 4) | (static_cast<std::uint32_t>(in[3 * i + 2]) << 4)};
    for (int k = 0; k < 2; ++k) {
      // raw < 2^12 < 2q: subtract q once when raw >= q, without a branch (dk holds secret coefficients).
      const std::uint32_t tooBig = ((kQ - 1 - raw[k]) >> 31) & 1u;
      unreduced |= tooBig;
      p.c[2 * i + k] = static_cast<std::int16_t>(raw[k] - (kQ & (0u - tooBig)));
    }
  }
  return unreduced == 0;
}

std::uint32_t Compress(std::uint32_t x, int d) noexcept {
  // round(2^d x / q) = floor((2^d x + (q - 1) / 2) / q) for odd q, the division done by a multiplication.
  const std::uint64_t numerator = (static_cast<std::uint64_t>(x) << d) + (kQ - 1) / 2;
  return static_cast<std::uint32_t>((numerator * kCompressFactor) >> kCompressShift) & ((1u << d) - 1);
}

void CompressEncodeU(const Poly& p, std::uint8_t* out) noexcept {
  static_assert(kDu == 10);
  for (int i = 0; i < kN / 4; ++i) {
    std::uint32_t t[4];
    for (int k = 0; k < 4; ++k) {
      t[k] = Compress(static_cast<std::uint32_t>(p.c[4 * i + k]), kDu);
    }
    out[5 * i] = static_cast<std::uint8_t>(t[0]);
    out[5 * i + 1] = static_cast<std::uint8_t>((t[0] >> 8) | (t[1] << 2));
    out[5 * i + 2] = static_cast<std::uint8_t>((t[1] >> 6) | (t[2] << 4));
    out[5 * i + 3] = static_cast<std::uint8_t>((t[2] >> 4) | (t[3] << 6));
    out[5 * i + 4] = static_cast<std::uint8_t>(t[3] >> 2);
  }
}

void CompressEncodeV(const Poly& p, std::uint8_t* out) noexcept {
  static_assert(kDv == 4);
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint32_t t0 = Compress(static_cast<std::uint32_t>(p.c[2 * i]), kDv);
    const std::uint32_t t1 = Compress(static_cast<std::uint32_t>(p.c[2 * i + 1]), kDv);
    out[i] = static_cast<std::uint8_t>(t0 | (t1 << 4));
  }
}

void DecodeDecompressU(const std::uint8_t* in, Poly& p) noexcept {
  for (int i = 0; i < kN / 4; ++i) {
    const std::uint8_t* b = in + 5 * i;
    const std::uint32_t t[4] = {b[0] | ((b[1] & 0x03u) << 8), (b[1] >> 2) | ((b[2] & 0x0Fu) << 6),
                                (b[2] >> 4) | ((b[3] & 0x3Fu) << 4),
                                (b[3] >> 6) | (static_cast<std::uint32_t>(b[4]) << 2)};
    for (int k = 0; k < 4; ++k) {
      // Decompress_d(y) = round(q y / 2^d).
      p.c[4 * i + k] = static_cast<std::int16_t>((t[k] * kQ + (1u << (kDu - 1))) >> kDu);
    }
  }
}

void DecodeDecompressV(const std::uint8_t* in, Poly& p) noexcept {
  for (int i = 0; i < kN / 2; ++i) {
    const std::uint32_t t0 = in[i] & 0x0Fu;
    const std::uint32_t t1 = in[i] >> 4;
    p.c[2 * i] = static_cast<std::int16_t>((t0 * kQ + (1u << (kDv - 1))) >> kDv);
    p.c[2 * i + 1] = static_cast<std::int16_t>((t1 * kQ + (1u << (kDv - 1))) >> kDv);
  }
}

void MessageToPoly(const std::uint8_t* message, Poly& p) noexcept {
  constexpr std::int16_t kHalfQ = (kQ + 1) / 2;  // Decompress_1(1) = round(q / 2) = 1665
  for (int i = 0; i < kN; ++i) {
    const auto bit = static_cast<std::int16_t>((message[i / 8] >> (i % 8)) & 1);
    p.c[i] = static_cast<std::int16_t>(-bit & kHalfQ);
  }
}

void PolyToMessage(const Poly& p, std::uint8_t* message) noexcept {
  for (int i = 0; i < kN / 8; ++i) {
    std::uint32_t byte = 0;
    for (int k = 0; k < 8; ++k) {
      byte |= Compress(static_cast<std::uint32_t>(p.c[8 * i + k]), 1) << k;
    }
    message[i] = static_cast<std::uint8_t>(byte);
  }
}

void SamplePolyCbd2(const std::uint8_t* bytes, Poly& p) noexcept {
  // Each coefficient takes 4 bits: x = b0 + b1, y = b2 + b3, f = x - y. Adding the bit pairs of a word in
  // place gives x and y as 2-bit fields.
  for (int i = 0; i < kN / 8; ++i) {
    const std::uint32_t t = LoadLe32(bytes + 4 * i);
    const std::uint32_t sums = (t & 0x55555555u) + ((t >> 1) & 0x55555555u);
    for (int k = 0; k < 8; ++k) {
      const auto x = static_cast<std::int16_t>((sums >> (4 * k)) & 3u);
      const auto y = static_cast<std::int16_t>((sums >> (4 * k + 2)) & 3u);
      p.c[8 * i + k] = static_cast<std::int16_t>(x - y);
    }
  }
}

void SampleNoise(const std::uint8_t* seed32, std::uint8_t n, Poly& p) noexcept {
  std::uint8_t bytes[kCbdBytes];
  {
    Shake256 prf;
    prf.Absorb({seed32, 32});
    prf.Absorb({&n, 1});
    prf.Finalize();
    prf.Squeeze(bytes);
  }
  SamplePolyCbd2(bytes, p);
  Wipe(bytes, sizeof bytes);
}

void SampleNtt(const std::uint8_t* seed34, Poly& p) noexcept {
  // Three SHAKE128 blocks (112 candidates each, 81% accepted) give 256 values below q about 99% of the time.
  constexpr std::size_t kInitialBlocks = 3;
  std::uint8_t buf[kInitialBlocks * Shake128::kRate];
  std::int16_t values[kN + 1];
  Shake128 xof;
  xof.Absorb({seed34, kSampleNttSeedBytes});
  xof.Finalize();
  xof.SqueezeBlocks(buf, kInitialBlocks);
  int count = ParseUniform(values, 0, buf, sizeof buf);
  while (count < kN) {
    xof.SqueezeBlocks(buf, 1);
    count = ParseUniform(values, count, buf, Shake128::kRate);
  }
  std::memcpy(p.c.data(), values, sizeof p.c);
}

}  // namespace Vorkel::Common::Crypto::MlKem::Detail
