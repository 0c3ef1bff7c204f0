/*
 * Implements ML-KEM-768 as three layers: hash and sampling helpers, the K-PKE encryption scheme,
 * and the key encapsulation built on it. Key generation stores ek, its hash and z inside dk, so
 * decapsulation can re-encrypt the recovered message and compare ciphertexts without further
 * input. Public entry points check lengths and contents first, since the inner functions read
 * through raw pointers at fixed offsets. Secret intermediates are grouped in local structs, each
 * covered by a guard that wipes it on return or exception.
 */
#include "common/crypto/mlkem/MlKem768.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "common/crypto/mlkem/Keccak.h"
#include "common/crypto/mlkem/Poly.h"

namespace Vorkel::Common::Crypto::MlKem {
namespace {

using namespace Detail;

constexpr std::size_t kPolyVecBytes = kK * kPolyBytes;                      // 1152: ByteEncode_12 of a vector
constexpr std::size_t kCiphertextUBytes = kK * kPolyCompressedUBytes;       // 960: c1
constexpr std::size_t kHashOffset = kPolyVecBytes + kEncapsulationKeySize;  // 2336: H(ek) inside dk
constexpr std::size_t kZOffset = kHashOffset + 32;                          // 2368: z inside dk

// These tie the sizes published in the header to the offsets used here: 1152 + 32 = 1184, 2368 +
// 32 = 2400 and 960 + 128 = 1088.
static_assert(kEncapsulationKeySize == kPolyVecBytes + 32);
static_assert(kDecapsulationKeySize == kZOffset + 32);
static_assert(kCiphertextSize == kCiphertextUBytes + kPolyCompressedVBytes);

// Wipes an object holding secrets when the scope ends, however it ends.
template <typename T>
class WipeOnExit {
 public:
  // Keeps only a reference, so the guard must be declared after the object it covers; locals are
  // destroyed in reverse order and the wipe then runs while the object still exists.
  explicit WipeOnExit(T& object) : object_(object) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  // sizeof applied to a reference gives the size of the object referred to, so the whole struct is
  // overwritten, not a pointer's worth. Memory that the object merely points to would not be
  // reached.
  ~WipeOnExit() { Wipe(&object_, sizeof object_); }

 private:
  T& object_;
};

// H(s) = SHA3-256(s) (section 4.1).
void H(std::span<const std::uint8_t> input, std::uint8_t* out32) {
  Sha3_256 hash;
  hash.Absorb(input);
  hash.Finalize();
  hash.Squeeze({out32, 32});
}

// G(a || b) = SHA3-512(a || b), both halves written to out64 (section 4.1).
void G(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::uint8_t* out64) {
  Sha3_512 hash;
  hash.Absorb(a);
  // Absorbing twice without a separator hashes the plain concatenation, which saves copying both
  // parts into one buffer.
  hash.Absorb(b);
  hash.Finalize();
  hash.Squeeze({out64, 64});
}

// Entry (row, column) of the matrix A-hat: SampleNTT(rho || column || row) (Algorithm 13, line 6).
void SampleMatrixEntry(const std::uint8_t* rho, int row, int column, Poly& entry) {
  std::uint8_t seed[kSampleNttSeedBytes];
  std::memcpy(seed, rho, 32);
  // The column byte precedes the row byte. Swapping the two would produce the transposed matrix,
  // and keys would no longer agree with other implementations.
  seed[32] = static_cast<std::uint8_t>(column);
  seed[33] = static_cast<std::uint8_t>(row);
  SampleNtt(seed, entry);
}

// K-PKE.KeyGen(d) (Algorithm 13): writes ek_PKE (1184 bytes) and dk_PKE (1152 bytes).
void PkeKeyGen(const std::uint8_t* d, std::uint8_t* ekPke, std::uint8_t* dkPke) {
  // One struct for all secrets lets a single guard wipe them. The first half of rhoSigma, rho, is
  // published in ek; the second half, sigma, seeds the noise and must stay secret.
  struct {
    std::uint8_t rhoSigma[64];
    Poly s[kK];
    Poly e[kK];
  } secret;
  WipeOnExit wipe(secret);

  const std::uint8_t k = kK;  // FIPS 203 final: G(d || k) separates the parameter sets.
  G({d, 32}, {&k, 1}, secret.rhoSigma);
  const std::uint8_t* rho = secret.rhoSigma;
  const std::uint8_t* sigma = secret.rhoSigma + 32;

  // The counter separates the noise polynomials drawn from one sigma: s takes 0, 1, 2 and e takes
  // 3, 4, 5. Reordering the two loops would change the keys produced from a given seed.
  std::uint8_t n = 0;
  for (Poly& s : secret.s) {
    SampleNoise(sigma, n++, s);
    Ntt(s);
  }
  for (Poly& e : secret.e) {
    SampleNoise(sigma, n++, e);
    Ntt(e);
  }
  for (int i = 0; i < kK; ++i) {
    // The matrix row is derived from the public rho, so it lives outside the wiped struct, and
    // only one row is held at a time.
    Poly row[kK];
    for (int j = 0; j < kK; ++j) {
      SampleMatrixEntry(rho, i, j, row[j]);
    }
    Poly t;  // t-hat[i] = sum_j A-hat[i, j] * s-hat[j] + e-hat[i]
    MultiplyNttsAccumulate(t, row, secret.s, kK);
    // The conversion applies to the product sum alone and so must come before e-hat is added.
    FromMontgomery(t);
    Add(t, secret.e[i]);
    // Encoding needs coefficients in their reduced form: CheckEncapsulationKey refuses a key in
    // which one is not reduced modulo q.
    Canonicalize(t);
    ByteEncode12(t, ekPke + i * kPolyBytes);
  }
  // PkeEncrypt reads rho back from this place to regenerate the same matrix.
  std::memcpy(ekPke + kPolyVecBytes, rho, 32);
  // s-hat is stored in NTT form, which lets PkeDecrypt multiply with it directly after decoding.
  for (int i = 0; i < kK; ++i) {
    Canonicalize(secret.s[i]);
    ByteEncode12(secret.s[i], dkPke + i * kPolyBytes);
  }
}

// K-PKE.Encrypt(ek_PKE, m, r) (Algorithm 14): writes a 1088-byte ciphertext.
void PkeEncrypt(const std::uint8_t* ekPke, const std::uint8_t* m, const std::uint8_t* r, std::uint8_t* c) {
  // error and u are scratch space reused across the steps below, so each value must be consumed
  // before the next overwrites it.
  struct {
    Poly y[kK];
    Poly error;
    Poly u;
    Poly v;
  } secret;
  WipeOnExit wipe(secret);

  Poly tHat[kK];
  for (int i = 0; i < kK; ++i) {
    ByteDecode12(ekPke + i * kPolyBytes, tHat[i]);  // reduces modulo q; Encaps checked ek beforehand
  }
  const std::uint8_t* rho = ekPke + kPolyVecBytes;

  for (int i = 0; i < kK; ++i) {
    // The noise inputs under one r must not repeat: y uses 0 to 2, e1 uses 3 to 5 and e2 uses 6.
    SampleNoise(r, static_cast<std::uint8_t>(i), secret.y[i]);
    Ntt(secret.y[i]);
  }
  for (int i = 0; i < kK; ++i) {
    // u[i] = NTT^-1(sum_j A-hat[j, i] * y-hat[j]) + e1[i], with e1[i] = CBD(PRF(r, k + i)).
    Poly column[kK];
    for (int j = 0; j < kK; ++j) {
      // The indices are passed as (j, i), the reverse of PkeKeyGen, because encryption multiplies
      // by the transposed matrix. Decryption cancels the large terms only if both sides use the
      // matrix this way.
      SampleMatrixEntry(rho, j, i, column[j]);
    }
    MultiplyNttsAccumulate(secret.u, column, secret.y, kK);
    InvNttFromMontgomery(secret.u);
    SampleNoise(r, static_cast<std::uint8_t>(kK + i), secret.error);
    Add(secret.u, secret.error);
    Canonicalize(secret.u);
    CompressEncodeU(secret.u, c + i * kPolyCompressedUBytes);
  }
  // v = NTT^-1(t-hat . y-hat) + e2 + Decompress_1(ByteDecode_1(m)), with e2 = CBD(PRF(r, 2k)).
  MultiplyNttsAccumulate(secret.v, tHat, secret.y, kK);
  InvNttFromMontgomery(secret.v);
  SampleNoise(r, static_cast<std::uint8_t>(2 * kK), secret.error);
  Add(secret.v, secret.error);
  // The message polynomial takes the place of e2, which has already been added to v. Keeping it in
  // the struct means it is wiped as well.
  MessageToPoly(m, secret.error);
  Add(secret.v, secret.error);
  Canonicalize(secret.v);
  CompressEncodeV(secret.v, c + kCiphertextUBytes);
}

// K-PKE.Decrypt(dk_PKE, c) (Algorithm 15): writes the 32-byte message.
void PkeDecrypt(const std::uint8_t* dkPke, const std::uint8_t* c, std::uint8_t* m) {
  struct {
    Poly sHat[kK];
    Poly w;
    Poly v;
  } secret;
  WipeOnExit wipe(secret);

  Poly uHat[kK];
  for (int i = 0; i < kK; ++i) {
    DecodeDecompressU(c + i * kPolyCompressedUBytes, uHat[i]);
    // The product with s-hat is taken in the NTT domain, so the decompressed u' has to be
    // transformed first.
    Ntt(uHat[i]);
    ByteDecode12(dkPke + i * kPolyBytes, secret.sHat[i]);
  }
  // w = v' - NTT^-1(s-hat . NTT(u'))
  MultiplyNttsAccumulate(secret.w, secret.sHat, uHat, kK);
  InvNttFromMontgomery(secret.w);
  DecodeDecompressV(c + kCiphertextUBytes, secret.v);
  // The field w holds the product here; the subtraction leaves v' minus that product in v, which
  // is the noisy message that PolyToMessage rounds to bits.
  Subtract(secret.v, secret.w);
  Canonicalize(secret.v);
  PolyToMessage(secret.v, m);
}

// Hides a value from the optimiser so that it cannot turn the mask arithmetic below back into a branch.
inline std::uint8_t ValueBarrier(std::uint8_t value) {
#if defined(__GNUC__)
  // The empty assembly emits no instruction, but its read-write operand makes the compiler assume
  // that the value may have changed.
  __asm__("" : "+r"(value));
#endif
  return value;
}

// 0xFF when a == b, 0x00 otherwise, reading every byte whatever the data.
std::uint8_t EqualMask(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::uint8_t difference = 0;
  // Differences are gathered with OR and the loop has no early exit, so its length does not reveal
  // where the first mismatch lies.
  for (std::size_t i = 0; i < size; ++i) {
    difference = ValueBarrier(static_cast<std::uint8_t>(difference | (a[i] ^ b[i])));
  }
  const std::uint32_t d = difference;
  return ValueBarrier(static_cast<std::uint8_t>((d - 1) >> 8));  // d = 0: 0x00FFFFFF; 1 <= d <= 255: 0
}

[[noreturn]] void ThrowWrongLength(const char* what, std::size_t expected, std::size_t actual) {
  throw std::invalid_argument(std::string("The ML-KEM-768 ") + what + " is not valid: it must be " +
                              std::to_string(expected) + " bytes long, not " + std::to_string(actual) + ".");
}

// Section 7.3: ciphertext type check, decapsulation key type check and hash check.
void CheckDecapsulationInputs(std::span<const std::uint8_t> dk, std::span<const std::uint8_t> c) {
  // Both lengths are settled before anything is read at a fixed offset. If both are wrong, the
  // ciphertext is the one reported.
  if (c.size() != kCiphertextSize) {
    ThrowWrongLength("ciphertext", kCiphertextSize, c.size());
  }
  if (dk.size() != kDecapsulationKeySize) {
    ThrowWrongLength("decapsulation key", kDecapsulationKeySize, dk.size());
  }
  std::uint8_t hash[32];
  // The hash covers dk bytes 1152 to 2335, the embedded ek. Changes to s-hat or z are not detected
  // by this check.
  H(dk.subspan(kPolyVecBytes, kEncapsulationKeySize), hash);
  if (CRYPTO_memcmp(hash, dk.data() + kHashOffset, sizeof hash) != 0) {
    throw std::invalid_argument(
        "The ML-KEM-768 decapsulation key is not valid: the hash of its encapsulation key does not match.");
  }
}

void RandomBytes(std::span<std::uint8_t> out, const char* purpose) {
  // RAND_bytes returns 1 on success; any other result must stop the operation, since the buffer
  // may not hold random data.
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
    throw std::runtime_error(std::string("Could not draw random bytes for ML-KEM-768 ") + purpose + ".");
  }
}

}  // namespace

void CheckEncapsulationKey(std::span<const std::uint8_t> ek) {
  // The length test comes first because the loop reads 1152 bytes without bounds checks. The last
  // 32 bytes, rho, may take any value and are not examined.
  if (ek.size() != kEncapsulationKeySize) {
    ThrowWrongLength("encapsulation key", kEncapsulationKeySize, ek.size());
  }
  bool reduced = true;
  for (int i = 0; i < kK; ++i) {
    Poly p;
    reduced &= ByteDecode12(ek.data() + i * kPolyBytes, p);  // ByteEncode_12(ByteDecode_12(ek)) == ek
  }
  if (!reduced) {
    throw std::invalid_argument(
        "The ML-KEM-768 encapsulation key is not valid: a coefficient is not reduced modulo q.");
  }
}

void KeyGenInternal(SeedView d, SeedView z, std::span<std::uint8_t, kEncapsulationKeySize> encapsulationKey,
                    std::span<std::uint8_t, kDecapsulationKeySize> decapsulationKey) noexcept {
  // dk = dk_PKE || ek || H(ek) || z
  std::uint8_t* dk = decapsulationKey.data();
  PkeKeyGen(d.data(), encapsulationKey.data(), dk);
  // PkeKeyGen must already have filled ek, since it is copied and hashed from the caller's buffer.
  // The two output buffers must not overlap.
  std::memcpy(dk + kPolyVecBytes, encapsulationKey.data(), kEncapsulationKeySize);
  H(encapsulationKey, dk + kHashOffset);
  std::memcpy(dk + kZOffset, z.data(), kSeedSize);
}

KeyPair KeyGenInternal(SeedView d, SeedView z) noexcept {
  // Left uninitialised because the span overload writes every byte: 1184 for ek, and 1152 + 1184 +
  // 32 + 32 = 2400 for dk.
  KeyPair keys;
  KeyGenInternal(d, z, keys.encapsulationKey, keys.decapsulationKey);
  return keys;
}

void EncapsInternal(std::span<const std::uint8_t, kEncapsulationKeySize> encapsulationKey, SeedView m,
                    std::span<std::uint8_t, kSharedSecretSize> sharedSecret,
                    std::span<std::uint8_t, kCiphertextSize> ciphertext) noexcept {
  struct {
    std::uint8_t hash[32];
    std::uint8_t keyAndR[64];  // (K, r) = G(m || H(ek))
  } secret;
  WipeOnExit wipe(secret);
  H(encapsulationKey, secret.hash);
  // Mixing H(ek) into G binds the shared secret to the recipient's key. Bytes 0 to 31 of the
  // result become K and bytes 32 to 63 become r, the only source of noise for the encryption.
  G(m, secret.hash, secret.keyAndR);
  PkeEncrypt(encapsulationKey.data(), m.data(), secret.keyAndR + 32, ciphertext.data());
  std::memcpy(sharedSecret.data(), secret.keyAndR, kSharedSecretSize);
}

Encapsulation EncapsInternal(std::span<const std::uint8_t, kEncapsulationKeySize> encapsulationKey,
                             SeedView m) noexcept {
  Encapsulation result;
  EncapsInternal(encapsulationKey, m, result.sharedSecret, result.ciphertext);
  return result;
}

KeyPair KeyGen() {
  struct {
    Seed d;
    Seed z;
  } seeds;
  // The guard is in place before the first draw, so d is wiped even if drawing z throws.
  WipeOnExit wipe(seeds);
  RandomBytes(seeds.d, "key generation");
  RandomBytes(seeds.z, "key generation");
  return KeyGenInternal(seeds.d, seeds.z);
}

KeyPair KeyGen(SeedView d, SeedView z) noexcept { return KeyGenInternal(d, z); }

Encapsulation Encaps(std::span<const std::uint8_t> encapsulationKey) {
  // This check must precede first<kEncapsulationKeySize>() below, whose behaviour is undefined on
  // a shorter span.
  CheckEncapsulationKey(encapsulationKey);
  Seed m;
  WipeOnExit wipe(m);
  RandomBytes(m, "encapsulation");
  return EncapsInternal(encapsulationKey.first<kEncapsulationKeySize>(), m);
}

Encapsulation Encaps(std::span<const std::uint8_t> encapsulationKey, SeedView m) {
  CheckEncapsulationKey(encapsulationKey);
  return EncapsInternal(encapsulationKey.first<kEncapsulationKeySize>(), m);
}

void Decaps(std::span<const std::uint8_t> decapsulationKey, std::span<const std::uint8_t> ciphertext,
            std::span<std::uint8_t, kSharedSecretSize> sharedSecret) {
  CheckDecapsulationInputs(decapsulationKey, ciphertext);
  // Algorithm 18, ML-KEM.Decaps_internal.
  const std::uint8_t* dk = decapsulationKey.data();
  const std::uint8_t* c = ciphertext.data();
  const std::uint8_t* ekPke = dk + kPolyVecBytes;
  const std::uint8_t* h = dk + kHashOffset;
  const std::uint8_t* z = dk + kZOffset;

  struct {
    std::uint8_t m[32];
    std::uint8_t keyAndR[64];  // (K', r') = G(m' || h)
    std::uint8_t rejectionKey[32];
    std::uint8_t reencrypted[kCiphertextSize];
  } secret;
  WipeOnExit wipe(secret);

  PkeDecrypt(dk, c, secret.m);
  // h is taken from dk instead of being hashed again; the input check has just shown that it
  // equals H(ek).
  G(secret.m, {h, 32}, secret.keyAndR);
  {
    Shake256 j;  // K-bar = J(z || c)
    j.Absorb({z, 32});
    j.Absorb({c, kCiphertextSize});
    j.Finalize();
    // The rejection key is computed for valid ciphertexts too, so the work done does not depend on
    // the outcome. The enclosing block ends the sponge's life here, which wipes the state that
    // absorbed z.
    j.Squeeze(secret.rejectionKey);
  }
  PkeEncrypt(ekPke, secret.m, secret.keyAndR + 32, secret.reencrypted);

  // K = K' if c == c', else K-bar: every byte compared, the key chosen by a mask.
  const std::uint8_t equal = EqualMask(c, secret.reencrypted, kCiphertextSize);
  for (std::size_t i = 0; i < kSharedSecretSize; ++i) {
    // With equal = 0xFF the first term passes K' and the second is zero; with equal = 0x00 it is
    // the reverse. The cast trims ~equal, which is promoted to int, back to one byte.
    sharedSecret[i] = static_cast<std::uint8_t>((secret.keyAndR[i] & equal) |
                                                (secret.rejectionKey[i] & static_cast<std::uint8_t>(~equal)));
  }
}

SharedSecret Decaps(std::span<const std::uint8_t> decapsulationKey,
                    std::span<const std::uint8_t> ciphertext) {
  SharedSecret key;
  Decaps(decapsulationKey, ciphertext, key);
  return key;
}

}  // namespace Vorkel::Common::Crypto::MlKem
