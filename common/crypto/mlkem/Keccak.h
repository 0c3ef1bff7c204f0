// Keccak-f[1600] and the SHA-3 / SHAKE sponges of FIPS 202, as used by ML-KEM (FIPS 203 section 4.1).
//
// Internal to vorkel_mlkem. OpenSSL 3.0 cannot squeeze a SHAKE instance incrementally (EVP_DigestSqueeze
// arrived in 3.3), and ML-KEM's SampleNTT needs exactly that, so the sponge is implemented here.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace Vorkel::Common::Crypto::MlKem::Detail {

// The state of Keccak-f[1600] as 25 lanes of 64 bits; lane (x, y) is at index x + 5 * y (FIPS 202
// section 3.1.2).
using KeccakState = std::array<std::uint64_t, 25>;

// Keccak-p[1600, 24] = Keccak-f[1600] (FIPS 202 sections 3.3 and 3.4).
void KeccakF1600(KeccakState& state) noexcept;

// Overwrites memory so that the compiler cannot elide it (OPENSSL_cleanse).
void Wipe(void* data, std::size_t size) noexcept;
// The permutation keeps its lanes in registers, and spills what does not fit to the stack, below its caller's
// frame; this overwrites that stretch of stack.
void WipePermutationStack() noexcept;

inline std::uint64_t LoadLe64(const std::uint8_t* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap64(v);
  }
  return v;
}

inline void StoreLe64(std::uint8_t* p, std::uint64_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) {
    v = __builtin_bswap64(v);
  }
  std::memcpy(p, &v, sizeof v);
}

// A Keccak[c] sponge with rate RateBytes and the pad10*1 rule, preceded by the domain suffix bits of FIPS 202
// section 6 written LSB first as a byte: 0x06 for SHA3-x (suffix 01), 0x1F for SHAKEx (suffix 1111).
// Usage: Absorb any number of times, Finalize once, then Squeeze / SqueezeBlocks any number of times.
// The destructor wipes the state and what the permutations left on the stack, since ML-KEM absorbs secret
// seeds.
template <std::size_t RateBytes, std::uint8_t Suffix>
class KeccakSponge {
  static_assert(RateBytes % 8 == 0 && RateBytes < 200);

 public:
  static constexpr std::size_t kRate = RateBytes;

  KeccakSponge() noexcept = default;
  KeccakSponge(const KeccakSponge&) = delete;
  KeccakSponge& operator=(const KeccakSponge&) = delete;
  ~KeccakSponge() {
    Wipe(state_.data(), sizeof state_);
    WipePermutationStack();
  }

  void Absorb(std::span<const std::uint8_t> data) noexcept {
    const std::uint8_t* in = data.data();
    std::size_t size = data.size();
    while (size > 0) {
      if (position_ % 8 == 0 && size >= 8) {
        // Whole lanes while the input lasts and the block has room.
        for (; size >= 8 && position_ < kRate; position_ += 8, in += 8, size -= 8) {
          state_[position_ / 8] ^= LoadLe64(in);
        }
      } else {
        XorByte(position_++, *in++);
        --size;
      }
      if (position_ == kRate) {
        KeccakF1600(state_);
        position_ = 0;
      }
    }
  }

  // Appends the domain suffix and pad10*1, permutes, and starts squeezing at the first output byte.
  void Finalize() noexcept {
    XorByte(position_, Suffix);
    XorByte(kRate - 1, 0x80);
    KeccakF1600(state_);
    position_ = 0;
  }

  // Squeezes the next out.size() bytes of output (any length, any number of calls).
  void Squeeze(std::span<std::uint8_t> out) noexcept {
    std::uint8_t* p = out.data();
    std::size_t size = out.size();
    while (size > 0) {
      if (position_ == kRate) {
        KeccakF1600(state_);
        position_ = 0;
      }
      if (position_ % 8 == 0 && size >= 8) {
        for (; size >= 8 && position_ < kRate; position_ += 8, p += 8, size -= 8) {
          StoreLe64(p, state_[position_ / 8]);
        }
      } else {
        *p++ = static_cast<std::uint8_t>(state_[position_ / 8] >> (8 * (position_ % 8)));
        ++position_;
        --size;
      }
    }
  }

  // Squeezes whole blocks into out (blocks * kRate bytes). Only valid when the output read so far is a whole
  // number of blocks, as it is for SampleNTT, which reads SHAKE128 in blocks of 168 bytes.
  void SqueezeBlocks(std::uint8_t* out, std::size_t blocks) noexcept {
    for (; blocks > 0; --blocks, out += kRate) {
      if (position_ == kRate) {
        KeccakF1600(state_);
      }
      for (std::size_t i = 0; i < kRate / 8; ++i) {
        StoreLe64(out + 8 * i, state_[i]);
      }
      position_ = kRate;
    }
  }

 private:
  void XorByte(std::size_t index, std::uint8_t value) noexcept {
    state_[index / 8] ^= static_cast<std::uint64_t>(value) << (8 * (index % 8));
  }

  KeccakState state_{};
  std::size_t position_ = 0;  // Absorbing: bytes of the current block taken in. Squeezing: bytes read out.
};

using Sha3_256 = KeccakSponge<136, 0x06>;
using Sha3_512 = KeccakSponge<72, 0x06>;
using Shake128 = KeccakSponge<168, 0x1F>;
using Shake256 = KeccakSponge<136, 0x1F>;

}  // namespace Vorkel::Common::Crypto::MlKem::Detail
