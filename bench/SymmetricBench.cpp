// The record layer's AES-GCM beside plain OpenSSL EVP AES-256-GCM, at a small and a large payload. Both sides
// draw a fresh nonce, create their cipher context per call and return the output in a newly allocated buffer,
// as typical callers of each do; the difference is the cost of the container around the ciphertext.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"

namespace {

namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Bytes = std::vector<uint8_t>;

// 12 bytes is the default GCM nonce length in EVP, which is why neither direction sets a length
// before passing the nonce.
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;

void Require(bool ok) {
  if (!ok) throw std::runtime_error("OpenSSL call failed");
}

// The tag directly follows the ciphertext in one buffer, while the nonce is kept apart. A payload
// of 1024 bytes gives 1040 bytes here plus the 12 of the nonce.
struct RawSealed {
  uint8_t nonce[kNonceLength];
  Bytes ciphertextWithTag;
};

// Returns the nonce with the output because RawDecrypt needs the same one.
RawSealed RawEncrypt(const Bytes& data, const uint8_t* key) {
  RawSealed sealed;
  // A GCM nonce must not repeat under one key, and the benchmark loop reuses its key for every
  // call.
  Require(RAND_bytes(sealed.nonce, kNonceLength) == 1);
  sealed.ciphertextWithTag.resize(data.size() + kTagLength);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int length = 0;
  Require(EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, sealed.nonce) == 1);
  Require(EVP_EncryptUpdate(context, sealed.ciphertextWithTag.data(), &length, data.data(),
                            static_cast<int>(data.size())) == 1);
  int finalLength = 0;
  // GCM has no padding, so this adds no bytes, but it completes the tag; asking for the tag before
  // this step would fail.
  Require(EVP_EncryptFinal_ex(context, sealed.ciphertextWithTag.data() + length, &finalLength) == 1);
  // GCM ciphertext is as long as its plaintext, so the tag starts at data.size(), in the 16 bytes
  // reserved by the resize above.
  Require(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagLength,
                              sealed.ciphertextWithTag.data() + data.size()) == 1);
  EVP_CIPHER_CTX_free(context);
  return sealed;
}

// Reverses RawEncrypt and throws through Require when the tag does not match.
Bytes RawDecrypt(const RawSealed& sealed, const uint8_t* key) {
  // Relies on the buffer holding at least the tag, as RawEncrypt's output does: 1040 - 16 = 1024.
  const size_t ciphertextLength = sealed.ciphertextWithTag.size() - kTagLength;
  Bytes plaintext(ciphertextLength);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int length = 0;
  Require(EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, sealed.nonce) == 1);
  Require(EVP_DecryptUpdate(context, plaintext.data(), &length, sealed.ciphertextWithTag.data(),
                            static_cast<int>(ciphertextLength)) == 1);
  // The expected tag has to be set before the final call, which compares against it. The control
  // call takes a non-const pointer for reading and writing alike, hence the cast.
  Require(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagLength,
                              const_cast<uint8_t*>(sealed.ciphertextWithTag.data() + ciphertextLength)) == 1);
  int finalLength = 0;
  // The plaintext written so far is unauthenticated until this succeeds; it is returned only after
  // that.
  Require(EVP_DecryptFinal_ex(context, plaintext.data() + length, &finalLength) == 1);
  EVP_CIPHER_CTX_free(context);
  return plaintext;
}

// The benchmark's argument is the payload size. Only payload bytes count towards throughput, not
// nonce, tag or container, so the rates of both sides compare directly.
void RecordEncrypt(benchmark::State& state) {
  const auto key = CryptoUtils::GetRandomSymKey();
  const Bytes data(static_cast<size_t>(state.range(0)), 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(CryptoUtils::SymEncrypt(data, key));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Takes its key from the same generator as the record side and unpacks it to raw bytes before the
// loop.
void RawEvpEncrypt(benchmark::State& state) {
  const auto key = CryptoUtils::GetRandomSymKey();
  const auto* keyBytes = reinterpret_cast<const uint8_t*>(key.key_bytes().data());
  const Bytes data(static_cast<size_t>(state.range(0)), 0x42);
  for (auto _ : state) benchmark::DoNotOptimize(RawEncrypt(data, keyBytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The container is sealed once before the loop and opened repeatedly, so encryption does not enter
// the timing.
void RecordDecrypt(benchmark::State& state) {
  const auto key = CryptoUtils::GetRandomSymKey();
  const auto container = CryptoUtils::SymEncrypt(Bytes(static_cast<size_t>(state.range(0)), 0x42), key);
  for (auto _ : state) benchmark::DoNotOptimize(CryptoUtils::SymDecrypt(container, key));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void RawEvpDecrypt(benchmark::State& state) {
  const auto key = CryptoUtils::GetRandomSymKey();
  const auto* keyBytes = reinterpret_cast<const uint8_t*>(key.key_bytes().data());
  const RawSealed sealed = RawEncrypt(Bytes(static_cast<size_t>(state.range(0)), 0x42), keyBytes);
  for (auto _ : state) benchmark::DoNotOptimize(RawDecrypt(sealed, keyBytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// All four run at 1024 and 1048576 bytes: the small size shows the fixed cost per call, the large
// one the cipher's throughput.
BENCHMARK(RecordEncrypt)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(RawEvpEncrypt)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(RecordDecrypt)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(RawEvpDecrypt)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace
