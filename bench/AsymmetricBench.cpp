// Hybrid P-256 + ML-KEM-768 encryption and decryption of a 32-byte data key, as the relay tunnel does for
// every message, beside one P-256 ECDH derive as the yardstick.
//   cmake --preset release && cmake --build --preset release --target AsymmetricBench &&
//   build-release/bench/AsymmetricBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

#include "bench/EcdhBaseline.h"
#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/KeyGeneration.h"

namespace {

namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
using Vorkel::Common::Bytes;

const Bytes kDataKey(32, 0x5A);

void BM_HybridEncrypt32(benchmark::State& state) {
  const auto pair = CryptoUtils::GetRandomAsymCryptoKeyPair(true);
  for (auto _ : state) {
    auto record = CryptoUtils::EncryptAsym(kDataKey, pair.public_key());
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_HybridEncrypt32);

void BM_HybridDecrypt32(benchmark::State& state) {
  const auto pair = CryptoUtils::GetRandomAsymCryptoKeyPair(true);
  const auto record = CryptoUtils::EncryptAsym(kDataKey, pair.public_key());
  for (auto _ : state) {
    Bytes plaintext = CryptoUtils::DecryptAsym(record, pair.private_key());
    benchmark::DoNotOptimize(plaintext);
  }
  if (CryptoUtils::DecryptAsym(record, pair.private_key()) != kDataKey) {
    state.SkipWithError("decryption gave the wrong plaintext");
  }
}
BENCHMARK(BM_HybridDecrypt32);

BENCHMARK(Tavri::Bench::BM_EcdhP256Derive);

}  // namespace
