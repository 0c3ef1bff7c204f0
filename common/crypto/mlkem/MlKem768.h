// ML-KEM-768, the module-lattice key-encapsulation mechanism of FIPS 203 (August 2024, final form).
//
// KeyGen / Encaps / Decaps are the public algorithms of section 7 with the input checks of sections 7.2 and
// 7.3: a key or ciphertext of the wrong length, an encapsulation key with a coefficient not reduced modulo q,
// or a decapsulation key whose stored hash H(ek) does not match throws std::invalid_argument.
// KeyGenInternal / EncapsInternal are the deterministic algorithms of section 6 (no input checks beyond
// the fixed sizes of their arguments); use them, or the overloads taking randomness, to reproduce vectors.
//
// Nothing here allocates on the heap. Secret intermediates are wiped; wiping the returned decapsulation key
// and shared secrets is up to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Vorkel::Common::Crypto::MlKem {

inline constexpr std::size_t kEncapsulationKeySize = 1184;  // 384 k + 32
inline constexpr std::size_t kDecapsulationKeySize = 2400;  // 768 k + 96
inline constexpr std::size_t kCiphertextSize = 1088;        // 32 (du k + dv)
inline constexpr std::size_t kSharedSecretSize = 32;
inline constexpr std::size_t kSeedSize = 32;

using EncapsulationKey = std::array<std::uint8_t, kEncapsulationKeySize>;
using DecapsulationKey = std::array<std::uint8_t, kDecapsulationKeySize>;
using Ciphertext = std::array<std::uint8_t, kCiphertextSize>;
using SharedSecret = std::array<std::uint8_t, kSharedSecretSize>;
using Seed = std::array<std::uint8_t, kSeedSize>;

using SeedView = std::span<const std::uint8_t, kSeedSize>;

struct KeyPair {
  EncapsulationKey encapsulationKey;
  DecapsulationKey decapsulationKey;
};

struct Encapsulation {
  SharedSecret sharedSecret;
  Ciphertext ciphertext;
};

// ML-KEM.KeyGen_internal(d, z) (Algorithm 16).
void KeyGenInternal(SeedView d, SeedView z, std::span<std::uint8_t, kEncapsulationKeySize> encapsulationKey,
                    std::span<std::uint8_t, kDecapsulationKeySize> decapsulationKey) noexcept;
KeyPair KeyGenInternal(SeedView d, SeedView z) noexcept;

// ML-KEM.Encaps_internal(ek, m) (Algorithm 17). ek is not checked; a coefficient >= q is read modulo q.
void EncapsInternal(std::span<const std::uint8_t, kEncapsulationKeySize> encapsulationKey, SeedView m,
                    std::span<std::uint8_t, kSharedSecretSize> sharedSecret,
                    std::span<std::uint8_t, kCiphertextSize> ciphertext) noexcept;
Encapsulation EncapsInternal(std::span<const std::uint8_t, kEncapsulationKeySize> encapsulationKey,
                             SeedView m) noexcept;

// Section 7.2: the encapsulation key type check (length) and modulus check (every coefficient below q).
// Throws std::invalid_argument. A key taken from outside is checked here once, when it arrives, so that a
// stored key never fails later encapsulations.
void CheckEncapsulationKey(std::span<const std::uint8_t> encapsulationKey);

// ML-KEM.KeyGen (Algorithm 19): d and z from RAND_bytes (std::runtime_error if it fails), or given.
KeyPair KeyGen();
KeyPair KeyGen(SeedView d, SeedView z) noexcept;

// ML-KEM.Encaps (Algorithm 20): checks ek (length, modulus), then encapsulates with m from RAND_bytes or
// given.
Encapsulation Encaps(std::span<const std::uint8_t> encapsulationKey);
Encapsulation Encaps(std::span<const std::uint8_t> encapsulationKey, SeedView m);

// ML-KEM.Decaps (Algorithm 21): checks c (length) and dk (length, hash), then decapsulates. A ciphertext that
// does not re-encrypt to itself yields the implicit-rejection key J(z || c), chosen in constant time.
void Decaps(std::span<const std::uint8_t> decapsulationKey, std::span<const std::uint8_t> ciphertext,
            std::span<std::uint8_t, kSharedSecretSize> sharedSecret);
SharedSecret Decaps(std::span<const std::uint8_t> decapsulationKey, std::span<const std::uint8_t> ciphertext);

}  // namespace Vorkel::Common::Crypto::MlKem
