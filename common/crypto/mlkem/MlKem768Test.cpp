/*
 * Tests ML-KEM-768 from the outside: known answers, round trips, implicit rejection and refused
 * inputs. Expected hashes and rejection keys come from OpenSSL, so an error in the project's own
 * Keccak cannot hide by appearing on both sides of a comparison. The known-answer run condenses
 * its outputs into one digest, while the refusal test applies small changes to valid keys and
 * ciphertexts and checks the exception text.
 */
#include "common/crypto/mlkem/MlKem768.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "common/crypto/mlkem/OpenSslReference.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorkel::Common::Crypto::MlKem {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the high nibble first, so 0x7F becomes "7f". Comparing hex strings makes a failed
// assertion readable.
std::string ToHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

Bytes FromHex(const std::string& hex) {
  // Without this check the halved size would silently drop the last digit. An empty string gives
  // an empty vector.
  if (hex.size() % 2 != 0) {
    throw std::runtime_error("odd-length hex");
  }
  Bytes bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  return bytes;
}

using Testing::MdCtx;
using Testing::OpenSslDigest;

// Makes a fixed-size view without copying; p must point to at least 32 bytes that outlive the
// view.
SeedView SeedAt(const std::uint8_t* p) { return SeedView{p, kSeedSize}; }

// --- Known answers -----------------------------------------------------------------------------------------

// The shared ML-KEM test-data notes: 10,000 cases driven by a SHAKE-128 stream, every output absorbed
// into a second SHAKE-128 instance. Both instances are OpenSSL's, so the check does not lean on our Keccak.
TEST(MlKem768Test, AccumulatedTenThousandCasesMatchReference) {
  constexpr int kCases = 10000;
  // One case consumes d, z, m and a ciphertext: 3 * 32 + 1088 = 1184 bytes, or 11,840,000 for the
  // whole run.
  constexpr std::size_t kPerCase = 3 * kSeedSize + kCiphertextSize;
  const Bytes stream = OpenSslDigest(EVP_shake128(), {}, kCases * kPerCase);
  // Checks the input stream itself, so that a wrong source of test data is reported here and not
  // as a digest mismatch at the end.
  ASSERT_EQ(ToHex(std::span(stream).first(16)), "7f9c2ba4e88f827d616045507605853e");

  MdCtx accumulator(EVP_MD_CTX_new());
  ASSERT_EQ(EVP_DigestInit_ex(accumulator.get(), EVP_shake128(), nullptr), 1);
  // ASSERT_EQ returns from the enclosing function, here the lambda, which therefore has to return
  // void. A failure inside it is recorded but does not end the loop.
  const auto absorb = [&](std::span<const std::uint8_t> bytes) {
    ASSERT_EQ(EVP_DigestUpdate(accumulator.get(), bytes.data(), bytes.size()), 1);
  };

  const std::uint8_t* next = stream.data();
  for (int i = 0; i < kCases; ++i, next += kPerCase) {
    const SeedView d = SeedAt(next);
    const SeedView z = SeedAt(next + kSeedSize);
    const SeedView m = SeedAt(next + 2 * kSeedSize);
    // These stream bytes have the right length but were not made by encapsulation, so Decaps
    // accepts the input and should answer with the rejection key.
    const std::span<const std::uint8_t> invalidCiphertext(next + 3 * kSeedSize, kCiphertextSize);

    const KeyPair keys = KeyGenInternal(d, z);
    const Encapsulation encapsulation = EncapsInternal(keys.encapsulationKey, m);
    ASSERT_EQ(Decaps(keys.decapsulationKey, encapsulation.ciphertext), encapsulation.sharedSecret)
        << "case " << i;
    // The rejected key has no direct assertion; it is verified through the accumulated digest.
    const SharedSecret rejected = Decaps(keys.decapsulationKey, invalidCiphertext);

    // The digest depends on this order: ek, dk, ciphertext, shared secret, rejection key. Any
    // reordering gives another final value.
    absorb(keys.encapsulationKey);
    absorb(keys.decapsulationKey);
    absorb(encapsulation.ciphertext);
    absorb(encapsulation.sharedSecret);
    absorb(rejected);
  }
  std::uint8_t digest[32];
  ASSERT_EQ(EVP_DigestFinalXOF(accumulator.get(), digest, sizeof digest), 1);
  EXPECT_EQ(ToHex(digest), "f959d18d3d1180121433bf0e05f11e7908cf9d03edc150b2b07cb90bef5bc1c1");
}

std::map<std::string, Bytes> ReadVectorFile(const std::string& path) {
  std::ifstream file(path);
  // A non-fatal check, since the fatal form cannot be used in a function that returns a value. If
  // the file cannot be opened the map stays empty and the caller's size assertions fail.
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  std::map<std::string, Bytes> values;
  std::string line;
  while (std::getline(file, line)) {
    // Lines without the separator are skipped. The value starts three characters after the match,
    // and a repeated name keeps its last value.
    const auto equals = line.find(" = ");
    if (equals != std::string::npos) {
      values[line.substr(0, equals)] = FromHex(line.substr(equals + 3));
    }
  }
  return values;
}

// C2SP CCTV vector: the ciphertext starts with a zero byte, so a C-string compare of c and c' would call them
// equal and return K' instead of the implicit-rejection key.
TEST(MlKem768Test, StrcmpVectorTakesImplicitRejection) {
  auto values =
      ReadVectorFile(std::string(TAVRI_SOURCE_DIR) + "/common/crypto/mlkem/testdata/strcmp-ML-KEM-768.txt");
  // operator[] inserts an empty entry for a missing name, so an incomplete file fails on these
  // sizes before Decaps is called.
  ASSERT_EQ(values["dk"].size(), kDecapsulationKeySize);
  ASSERT_EQ(values["c"].size(), kCiphertextSize);
  ASSERT_EQ(values["K"].size(), kSharedSecretSize);
  ASSERT_EQ(values["c"][0], 0);
  EXPECT_EQ(ToHex(Decaps(values["dk"], values["c"])), ToHex(values["K"]));
}

// --- Round trips and implicit rejection -------------------------------------------------------------------

TEST(MlKem768Test, RandomKeysRoundTrip) {
  // Each round draws a new key pair and a new message, so the loop covers 25 independent keys.
  for (int i = 0; i < 25; ++i) {
    const KeyPair keys = KeyGen();
    const Encapsulation encapsulation = Encaps(keys.encapsulationKey);
    EXPECT_EQ(Decaps(keys.decapsulationKey, encapsulation.ciphertext), encapsulation.sharedSecret);
  }
}

TEST(MlKem768Test, TwoEncapsulationsDiffer) {
  const KeyPair keys = KeyGen();
  const Encapsulation first = Encaps(keys.encapsulationKey);
  const Encapsulation second = Encaps(keys.encapsulationKey);
  // Both calls use the same key, so only the freshly drawn m can make the results differ. A
  // repeated m would give the same ciphertext and the same secret.
  EXPECT_NE(first.ciphertext, second.ciphertext);
  EXPECT_NE(first.sharedSecret, second.sharedSecret);
}

TEST(MlKem768Test, TamperedCiphertextGivesImplicitRejectionKey) {
  const KeyPair keys = KeyGen();
  const Encapsulation encapsulation = Encaps(keys.encapsulationKey);
  // z occupies the last 32 bytes of dk and is needed to work out the expected rejection key.
  const std::span<const std::uint8_t> z = std::span(keys.decapsulationKey).last(kSeedSize);
  // Bytes 0 to 959 hold the compressed u and 960 to 1087 the compressed v, so the positions cover
  // both parts and both sides of their border. Each is tried with its lowest and its highest bit
  // flipped.
  for (std::size_t position : {std::size_t{0}, std::size_t{1}, std::size_t{500}, std::size_t{959},
                               std::size_t{960}, kCiphertextSize - 1}) {
    for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
      Ciphertext tampered = encapsulation.ciphertext;
      tampered[position] ^= flip;
      SharedSecret key{};
      // A tampered ciphertext must not throw: an exception would tell the sender that
      // decapsulation failed. The key is declared outside the macro so that it can be compared
      // afterwards.
      ASSERT_NO_THROW(key = Decaps(keys.decapsulationKey, tampered));
      EXPECT_NE(key, encapsulation.sharedSecret) << "byte " << position;
      // K-bar = J(z || c) = SHAKE256(z || c, 256)
      Bytes zc(z.begin(), z.end());
      zc.insert(zc.end(), tampered.begin(), tampered.end());
      EXPECT_EQ(ToHex(key), ToHex(OpenSslDigest(EVP_shake256(), zc, 32))) << "byte " << position;
    }
  }
}

TEST(MlKem768Test, InjectedRandomnessIsDeterministic) {
  Seed d;
  Seed z;
  Seed m;
  // The three seeds get different fill values, so that z can be told apart from d when the tail of
  // dk is checked at the end.
  d.fill(1);
  z.fill(2);
  m.fill(3);
  // The public overload with given seeds must add nothing to the internal algorithm, so both calls
  // have to produce identical keys.
  const KeyPair a = KeyGen(d, z);
  const KeyPair b = KeyGenInternal(d, z);
  EXPECT_EQ(a.encapsulationKey, b.encapsulationKey);
  EXPECT_EQ(a.decapsulationKey, b.decapsulationKey);
  const Encapsulation e = Encaps(a.encapsulationKey, m);
  const Encapsulation f = EncapsInternal(a.encapsulationKey, m);
  EXPECT_EQ(e.ciphertext, f.ciphertext);
  EXPECT_EQ(e.sharedSecret, f.sharedSecret);
  EXPECT_EQ(Decaps(a.decapsulationKey, e.ciphertext), e.sharedSecret);

  // The span forms write the same bytes as the value forms.
  EncapsulationKey ek;
  DecapsulationKey dk;
  KeyGenInternal(d, z, ek, dk);
  EXPECT_EQ(ek, a.encapsulationKey);
  EXPECT_EQ(dk, a.decapsulationKey);
  SharedSecret key;
  Ciphertext c;
  // Uses the ek written by the span form, so the span functions are also shown to work with one
  // another from key generation to decapsulation.
  EncapsInternal(ek, m, key, c);
  EXPECT_EQ(c, e.ciphertext);
  SharedSecret decapsulated;
  Decaps(dk, c, decapsulated);
  EXPECT_EQ(decapsulated, key);

  // dk = dk_PKE || ek || H(ek) || z
  const Bytes hash = OpenSslDigest(EVP_sha3_256(), ek, 32);
  // The offsets are written out as numbers instead of being derived, so a change to the layout in
  // the implementation shows up here: 1152 for ek, 1152 + 1184 = 2336 for its hash and 2336 + 32 =
  // 2368 for z.
  EXPECT_TRUE(std::equal(ek.begin(), ek.end(), dk.begin() + 1152));
  EXPECT_TRUE(std::equal(hash.begin(), hash.end(), dk.begin() + 2336));
  EXPECT_TRUE(std::equal(z.begin(), z.end(), dk.begin() + 2368));
}

// --- Refused inputs ----------------------------------------------------------------------------------------

// Sets the 12-bit value number index (0 <= index < 768) of an encoded key to value.
void SetTwelveBits(std::span<std::uint8_t> encoded, std::size_t index, unsigned value) {
  // Two 12-bit values share three bytes, and the middle byte holds a nibble of each, so the
  // neighbour's nibble is preserved. Index 767 starts at byte 1149 and, being odd, changes bytes
  // 1150 and 1151; the value 3329 (0xD01) puts 1 in the upper nibble of the first and 0xD0 in the
  // second. The value must fit in 12 bits.
  const std::size_t byte = index / 2 * 3;
  if (index % 2 == 0) {
    encoded[byte] = static_cast<std::uint8_t>(value);
    encoded[byte + 1] = static_cast<std::uint8_t>((encoded[byte + 1] & 0xF0) | (value >> 8));
  } else {
    encoded[byte + 1] = static_cast<std::uint8_t>((encoded[byte + 1] & 0x0F) | ((value & 0x0F) << 4));
    encoded[byte + 2] = static_cast<std::uint8_t>(value >> 4);
  }
}

TEST(MlKem768Test, RefusesInvalidInputs) {
  const KeyPair keys = KeyGen();
  const Encapsulation encapsulation = Encaps(keys.encapsulationKey);
  // Each call returns a fresh copy, so one case cannot affect the next.
  const auto ek = [&] { return Bytes(keys.encapsulationKey.begin(), keys.encapsulationKey.end()); };
  const auto dk = [&] { return Bytes(keys.decapsulationKey.begin(), keys.decapsulationKey.end()); };
  const Bytes c(encapsulation.ciphertext.begin(), encapsulation.ciphertext.end());
  // Shortening cuts bytes from the end and lengthening appends zeros, leaving the remaining
  // content valid. Only the length can then be the reason for refusal.
  const auto resized = [](Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
  };
  const auto withTwelveBits = [&](std::size_t index, unsigned value) {
    Bytes key = ek();
    SetTwelveBits(key, index, value);
    return key;
  };
  const auto withByteFlipped = [&](std::size_t position) {
    Bytes key = dk();
    key[position] ^= 0x01;
    return key;
  };

  struct Case {
    std::string name;
    // The calls are stored and run later in the loop. They capture by reference, so the keys, the
    // ciphertext and the helper lambdas must stay in scope until then.
    std::function<void()> call;
    std::string message;  // expected part of the exception text
  };
  const std::string notReduced = "encapsulation key is not valid: a coefficient is not reduced modulo q";
  const std::string hashMismatch =
      "decapsulation key is not valid: the hash of its encapsulation key does not match";
  // Coefficients are tried at q = 3329, q + 1 and the largest 12-bit value. Within dk, bytes 1152
  // and 2335 are the ends of the embedded ek, and 2336 and 2367 the ends of its hash; changing
  // either side breaks the match. The case with q + 1 uses the overload that takes m, with the
  // first ciphertext bytes as an arbitrary seed.
  const std::vector<Case> cases = {
      {"ek first coefficient 0xFFF", [&] { Encaps(withTwelveBits(0, 0xFFF)); }, notReduced},
      {"ek second coefficient 0xFFF", [&] { Encaps(withTwelveBits(1, 0xFFF)); }, notReduced},
      {"ek last coefficient q", [&] { Encaps(withTwelveBits(767, 3329)); }, notReduced},
      {"ek middle coefficient q + 1", [&] { Encaps(withTwelveBits(400, 3330), SeedAt(c.data())); },
       notReduced},
      {"ek empty", [&] { Encaps(Bytes{}); },
       "encapsulation key is not valid: it must be 1184 bytes long, not 0."},
      {"ek one byte short", [&] { Encaps(resized(ek(), 1183)); }, "must be 1184 bytes long, not 1183."},
      {"ek one byte long", [&] { Encaps(resized(ek(), 1185)); }, "must be 1184 bytes long, not 1185."},
      {"dk empty", [&] { Decaps(Bytes{}, c); }, "decapsulation key is not valid: it must be 2400 bytes long"},
      {"dk one byte short", [&] { Decaps(resized(dk(), 2399), c); }, "must be 2400 bytes long, not 2399."},
      {"dk one byte long", [&] { Decaps(resized(dk(), 2401), c); }, "must be 2400 bytes long, not 2401."},
      {"dk hash altered (first byte)", [&] { Decaps(withByteFlipped(2336), c); }, hashMismatch},
      {"dk hash altered (last byte)", [&] { Decaps(withByteFlipped(2367), c); }, hashMismatch},
      {"dk embedded ek altered", [&] { Decaps(withByteFlipped(1152), c); }, hashMismatch},
      {"dk embedded rho altered", [&] { Decaps(withByteFlipped(2335), c); }, hashMismatch},
      {"c empty", [&] { Decaps(dk(), Bytes{}); },
       "ciphertext is not valid: it must be 1088 bytes long, not 0."},
      {"c one byte short", [&] { Decaps(dk(), resized(c, 1087)); }, "must be 1088 bytes long, not 1087."},
      {"c one byte long", [&] { Decaps(dk(), resized(c, 1089)); }, "must be 1088 bytes long, not 1089."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      test.call();
      // Reached only if the call returned normally. The failure is non-fatal, so the remaining
      // cases still run, and SCOPED_TRACE names the case concerned.
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find("The ML-KEM-768 "), std::string::npos) << what;
      // Matching the text as well as the type proves that the intended check fired, since all the
      // refusals share std::invalid_argument.
      EXPECT_NE(what.find(test.message), std::string::npos) << what;
    } catch (...) {
      ADD_FAILURE() << "wrong exception type";
    }
  }

  // Boundaries that must still be accepted: q - 1 in every position, and z (not covered by the hash).
  EXPECT_NO_THROW(Encaps(withTwelveBits(0, 3328)));
  // Changing a coefficient also changes H(ek), but Encaps has no stored hash to compare with, so
  // only the range check matters.
  EXPECT_NO_THROW(Encaps(withTwelveBits(767, 3328)));
  // Byte 2399 is the last byte of z. For this valid ciphertext z only feeds the rejection key,
  // which is not selected.
  EXPECT_NO_THROW(Decaps(withByteFlipped(2399), c));
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::MlKem
