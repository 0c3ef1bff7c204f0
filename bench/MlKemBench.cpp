// ML-KEM-768 key generation, encapsulation and decapsulation beside one P-256 ECDH derive, the yardstick
// for the targets (as multiples of the ECDH time): keygen <= 1.3, encaps <= 1.5, decaps <= 1.8.
//   cmake --preset release && cmake --build --preset release --target MlKemBench &&
//   build-release/bench/MlKemBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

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

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// One ECDH P-256 shared-secret derivation: keys, context and peer are set up outside the timed loop, which
// calls only EVP_PKEY_derive on the same context.
void BM_EcdhP256Derive(benchmark::State& state) {
  std::unique_ptr<EVP_PKEY, PkeyFree> own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  std::unique_ptr<EVP_PKEY, PkeyFree> peer(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  if (!own || !peer || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1) {
    state.SkipWithError("ECDH setup failed");
    return;
  }
  std::array<std::uint8_t, 32> first{};
  std::size_t size = first.size();
  if (EVP_PKEY_derive(ctx.get(), first.data(), &size) != 1 || size != first.size()) {
    state.SkipWithError("ECDH derive failed");
    return;
  }
  std::array<std::uint8_t, 32> secret{};
  for (auto _ : state) {
    size = secret.size();
    if (EVP_PKEY_derive(ctx.get(), secret.data(), &size) != 1) {
      state.SkipWithError("ECDH derive failed");
      break;
    }
    benchmark::DoNotOptimize(secret);
  }
  if (secret != first) {
    state.SkipWithError("repeated ECDH derive on one context gave a different secret");
  }
}
BENCHMARK(BM_EcdhP256Derive);

}  // namespace
