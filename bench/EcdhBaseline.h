#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>

// The yardstick that the public-key benchmarks are measured against, run in the same program so that both see
// the same machine load.
namespace Tavri::Bench {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// One ECDH P-256 shared-secret derivation: keys, context and peer are set up outside the timed loop, which
// calls only EVP_PKEY_derive on the same context.
inline void BM_EcdhP256Derive(benchmark::State& state) {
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

}  // namespace Tavri::Bench
