// ECDSA P-256 signing and verification of a certificate's data (what this system signs) beside the library's
// own ECDSA over the same bytes in the same run (SHA-256 digest, its key object made once), and validation of
// a five-level chain from the root cold (a fresh cache every time) and from the cache.
//   cmake --preset release && cmake --build --preset release --target SignatureBench &&
//   build-release/bench/SignatureBench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>

#include "common/crypto/CertContext.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/Signing.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"

namespace {

namespace CryptoUtils = Vorkel::Common::Crypto::CryptoUtils;
namespace Certificate = Vorkel::Common::Crypto::Certificate;
namespace Proto = Vorkel::Common::Proto;
using Vorkel::Common::Bytes;

// The function-local static is built on the first call, which the initializer of kData makes
// before main runs. It lives until the program ends, so the leaf references that the chain
// benchmarks take from it stay valid.
const Vorkel::Common::Testing::AccountChain& Chain() {
  static const Vorkel::Common::Testing::AccountChain chain;
  return chain;
}

// Copied once from the certificate's string into Bytes, so that both libraries' loops sign and
// verify identical input and no conversion is timed.
const Bytes kData = [] {
  const std::string& data = Chain().account.certificate().certificate_data();
  return Bytes(data.begin(), data.end());
}();

struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Each caller makes its key before its loop, which keeps key generation out of the timings.
std::unique_ptr<EVP_PKEY, PKeyFree> RawKey() {
  return std::unique_ptr<EVP_PKEY, PKeyFree>(EVP_EC_gen("P-256"));
}

// Makes a new digest context on each call, so a timed signature includes the context's setup but
// not the key's.
Bytes RawSign(EVP_PKEY* key) {
  std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
  EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key);
  size_t length = 0;
  // With no output buffer this call only reports an upper bound for the signature's length and
  // signs nothing.
  EVP_DigestSign(context.get(), nullptr, &length, kData.data(), kData.size());
  Bytes signature(length);
  EVP_DigestSign(context.get(), signature.data(), &length, kData.data(), kData.size());
  // A DER-encoded ECDSA signature varies in length because its two integers do. For P-256 the
  // bound is 72 bytes; a signature of 70 leaves length at 70, and the two unused bytes are cut off
  // here.
  signature.resize(length);
  return signature;
}

void BM_OpenSslEcdsaSign(benchmark::State& state) {
  const auto key = RawKey();
  state.SetLabel(std::to_string(kData.size()) + " bytes");
  for (auto _ : state) {
    Bytes signature = RawSign(key.get());
    benchmark::DoNotOptimize(signature);
  }
}
BENCHMARK(BM_OpenSslEcdsaSign);

// The key and signature are made once; the context is made anew in every iteration, matching what
// RawSign pays per call.
void BM_OpenSslEcdsaVerify(benchmark::State& state) {
  const auto key = RawKey();
  const Bytes signature = RawSign(key.get());
  for (auto _ : state) {
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
    int ok = EVP_DigestVerify(context.get(), signature.data(), signature.size(), kData.data(), kData.size());
    benchmark::DoNotOptimize(ok);
    if (ok != 1) state.SkipWithError("the baseline signature does not verify");
  }
}
BENCHMARK(BM_OpenSslEcdsaVerify);

// The key pair record is created before the loop, but whatever Sign does to turn the private key
// record into a usable key is part of the measured time.
void BM_Sign(benchmark::State& state) {
  const auto pair = Proto::Records::CryptoKeyPair::Create(CryptoUtils::GetRandomEccKeyPair());
  for (auto _ : state) {
    auto hashSig = CryptoUtils::Sign(kData, pair.private_key());
    benchmark::DoNotOptimize(hashSig);
  }
}
BENCHMARK(BM_Sign);

// Signs once outside the loop, so that only the check against the public key record is timed.
void BM_VerifyHashSig(benchmark::State& state) {
  const auto pair = Proto::Records::CryptoKeyPair::Create(CryptoUtils::GetRandomEccKeyPair());
  const auto hashSig = CryptoUtils::Sign(kData, pair.private_key());
  for (auto _ : state) {
    bool ok = CryptoUtils::VerifyHashSig(kData, hashSig, pair.public_key());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the signature does not verify");
  }
}
BENCHMARK(BM_VerifyHashSig);

// Cache and context are both constructed inside the loop, so no iteration can profit from an
// earlier one; their construction and destruction are timed too.
void BM_ValidateFiveLevelChainCold(benchmark::State& state) {
  const auto& leaf = Chain().account.certificate();
  for (auto _ : state) {
    Certificate::CertCache cache;
    Certificate::CertContext context;
    context.Validate(&leaf, cache);
    if (!context.IsValid) state.SkipWithError(context.Error.c_str());
  }
}
BENCHMARK(BM_ValidateFiveLevelChainCold);

void BM_ValidateFiveLevelChainCached(benchmark::State& state) {
  const auto& leaf = Chain().account.certificate();
  Certificate::CertCache cache;
  Certificate::CertContext first;
  // Fills the cache before timing starts. The loop then shares that cache but takes a new context
  // each time, so only the cache carries over between validations.
  first.Validate(&leaf, cache);
  for (auto _ : state) {
    Certificate::CertContext context;
    context.Validate(&leaf, cache);
    if (!context.IsValid) state.SkipWithError(context.Error.c_str());
  }
}
BENCHMARK(BM_ValidateFiveLevelChainCached);

}  // namespace
