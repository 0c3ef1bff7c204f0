// Polynomial arithmetic, encoding and sampling of FIPS 203 sections 4.2 and 4.3, for ML-KEM-768.
//
// Internal to vorkel_mlkem. A polynomial holds 256 signed 16-bit coefficients that stand for residues
// modulo q = 3329; each function states the range it expects and leaves. Multiplication uses Montgomery
// reduction with R = 2^16 and Barrett reduction otherwise; nothing branches on or indexes by a secret value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vorkel::Common::Crypto::MlKem::Detail {

inline constexpr int kN = 256;
inline constexpr int kQ = 3329;
inline constexpr int kK = 3;     // module rank of ML-KEM-768
inline constexpr int kEta1 = 2;  // eta_1 = eta_2 = 2 for ML-KEM-768
inline constexpr int kDu = 10;
inline constexpr int kDv = 4;

inline constexpr std::size_t kPolyBytes = 384;                  // ByteEncode_12 of one polynomial
inline constexpr std::size_t kPolyCompressedUBytes = 32 * kDu;  // 320
inline constexpr std::size_t kPolyCompressedVBytes = 32 * kDv;  // 128
inline constexpr std::size_t kCbdBytes = 64 * kEta1;            // 128: PRF_eta output
inline constexpr std::size_t kSampleNttSeedBytes = 34;          // rho || j || i

struct alignas(32) Poly {  // Poly.cpp uses aligned 16-byte SIMD loads
  std::array<std::int16_t, kN> c;
};

// NTT (Algorithm 9). In: |c| <= q. Out: NTT of the input, |c| <= (q - 1) / 2.
void Ntt(Poly& p) noexcept;

// Sum over i < count of MultiplyNTTs(a[i], b[i]) (Algorithms 11 and 12) times 2^-16 (Montgomery factor).
// In: |a|, |b| < q, count <= 3; out is not one of the inputs. Out: |c| <= (q - 1) / 2.
void MultiplyNttsAccumulate(Poly& out, const Poly* a, const Poly* b, int count) noexcept;

// NTT^-1 (Algorithm 10) of 2^16 * p: undoes the Montgomery factor left by MultiplyNttsAccumulate.
// In: |c| < q. Out: |c| < q.
void InvNttFromMontgomery(Poly& p) noexcept;

// Multiplies by 2^16 modulo q, undoing the Montgomery factor of MultiplyNttsAccumulate. Out: |c| < q.
void FromMontgomery(Poly& p) noexcept;

void Add(Poly& p, const Poly& other) noexcept;       // no reduction; caller keeps |c| small
void Subtract(Poly& p, const Poly& other) noexcept;  // no reduction

// Reduces every coefficient to its canonical representative in [0, q). In: any int16.
void Canonicalize(Poly& p) noexcept;

// ByteEncode_12 (Algorithm 5). In: canonical. Writes kPolyBytes bytes.
void ByteEncode12(const Poly& p, std::uint8_t* out) noexcept;

// ByteDecode_12 (Algorithm 6), giving residues in [0, q). Returns false when some 12-bit value was not
// already reduced, i.e. when ByteEncode_12(ByteDecode_12(in)) != in (the modulus check of section 7.2).
bool ByteDecode12(const std::uint8_t* in, Poly& p) noexcept;

// ByteEncode_d(Compress_d(p)) for d = du (u part of a ciphertext) and d = dv (v part). In: canonical.
void CompressEncodeU(const Poly& p, std::uint8_t* out) noexcept;  // kPolyCompressedUBytes bytes
void CompressEncodeV(const Poly& p, std::uint8_t* out) noexcept;  // kPolyCompressedVBytes bytes

// Decompress_d(ByteDecode_d(in)) for d = du and d = dv. Out: [0, q].
void DecodeDecompressU(const std::uint8_t* in, Poly& p) noexcept;
void DecodeDecompressV(const std::uint8_t* in, Poly& p) noexcept;

// Decompress_1(ByteDecode_1(m)) for a 32-byte message. Out: 0 or 1665.
void MessageToPoly(const std::uint8_t* message, Poly& p) noexcept;
// ByteEncode_1(Compress_1(p)) into 32 bytes. In: canonical.
void PolyToMessage(const Poly& p, std::uint8_t* message) noexcept;

// Compress_d of one canonical coefficient, d <= 11 (exposed for exhaustive tests).
std::uint32_t Compress(std::uint32_t x, int d) noexcept;

// SamplePolyCBD_2 (Algorithm 8) from kCbdBytes bytes. Out: |c| <= 2.
void SamplePolyCbd2(const std::uint8_t* bytes, Poly& p) noexcept;

// SamplePolyCBD_2(PRF_2(seed, n)) with PRF_eta(s, b) = SHAKE256(s || b, 8 * 64 * eta) (section 4.1).
void SampleNoise(const std::uint8_t* seed32, std::uint8_t n, Poly& p) noexcept;

// SampleNTT (Algorithm 7) from the 34-byte seed rho || j || i, by rejection from SHAKE128. Out: [0, q).
void SampleNtt(const std::uint8_t* seed34, Poly& p) noexcept;

}  // namespace Vorkel::Common::Crypto::MlKem::Detail
