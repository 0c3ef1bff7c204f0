// ML-KEM-768 key generation, encapsulation and decapsulation beside one P-256 ECDH derive, the yardstick
// for the targets (as multiples of the ECDH time): keygen <= 1.3, encaps <= 1.5, decaps <= 1.8.
//   cmake --preset release && cmake --build --preset release --target MlKemBench &&
//   build-release/bench/MlKemBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

#include "bench/EcdhBaseline.h"
#include "common/crypto/mlkem/MlKem768.h"

namespace {

namespace MlKem = Vorkel::Common::Crypto::MlKem;

void BM_MlKem768KeyGen(benchmark::State& state) {
  for (auto _ : state) {
    MlKem::KeyPair keys = MlKem::KeyGen();
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_MlKem768KeyGen);

void BM_MlKem768Encaps(benchmark::State& state) {
  const MlKem::KeyPair keys = MlKem::KeyGen();
  for (auto _ : state) {
    MlKem::Encapsulation encapsulation = MlKem::Encaps(keys.encapsulationKey);
    benchmark::DoNotOptimize(encapsulation);
  }
}
BENCHMARK(BM_MlKem768Encaps);

void BM_MlKem768Decaps(benchmark::State& state) {
  const MlKem::KeyPair keys = MlKem::KeyGen();
  const MlKem::Encapsulation encapsulation = MlKem::Encaps(keys.encapsulationKey);
  for (auto _ : state) {
    MlKem::SharedSecret key = MlKem::Decaps(keys.decapsulationKey, encapsulation.ciphertext);
    benchmark::DoNotOptimize(key);
  }
  if (MlKem::Decaps(keys.decapsulationKey, encapsulation.ciphertext) != encapsulation.sharedSecret) {
    state.SkipWithError("decapsulation gave the wrong key");
  }
}
BENCHMARK(BM_MlKem768Decaps);

BENCHMARK(Tavri::Bench::BM_EcdhP256Derive);

}  // namespace
