// Hybrid P-256 + ML-KEM-768 encryption and decryption of a 32-byte data key, as the relay tunnel does for
// every message, beside one P-256 ECDH derive as the yardstick.
//   cmake --preset release && cmake --build --preset release --target AsymmetricBench &&
//   build-release/bench/AsymmetricBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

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

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// One ECDH P-256 shared-secret derivation with keys, context and peer set up outside the timed loop.
void BM_EcdhP256Derive(benchmark::State& state) {
  std::unique_ptr<EVP_PKEY, PkeyFree> own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  std::unique_ptr<EVP_PKEY, PkeyFree> peer(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  if (!own || !peer || !ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
      EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1) {
    state.SkipWithError("ECDH setup failed");
    return;
  }
  std::array<std::uint8_t, 32> secret{};
  for (auto _ : state) {
    std::size_t size = secret.size();
    if (EVP_PKEY_derive(ctx.get(), secret.data(), &size) != 1) {
      state.SkipWithError("ECDH derive failed");
      break;
    }
    benchmark::DoNotOptimize(secret);
  }
}
BENCHMARK(BM_EcdhP256Derive);

}  // namespace
