// The Argon2 derivation this system writes beside the costliest one an import file may demand. The work
// happens inside libargon2, so the figures hold for any build of this project.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/crypto/PasswordEncryption.h"

namespace {

namespace Crypto = Vorkel::Common::Crypto::CryptoUtils;
namespace Proto = Vorkel::Common::Proto;

void Derive(benchmark::State& state) {
  Proto::KdfParamsArgon2 parameters;
  parameters.set_iterations(static_cast<int32_t>(state.range(0)));
  parameters.set_memory_power_of2(static_cast<int32_t>(state.range(1)));
  parameters.set_parallelism(2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Crypto::DeriveBytesArgon2(32, "password", "c2FsdHNhbHRzYWx0c2FsdA==", parameters,
                                                       Crypto::Argon2Variant::Id));
  }
}

// Arguments: passes, memory as a power of two KiB. 20 over 2^16 is the written set; 32 over 2^17 and 17 over
// 2^18 are the costliest that the bounds let through.
BENCHMARK(Derive)
    ->Args({20, 16})
    ->Args({32, 17})
    ->Args({17, 18})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
