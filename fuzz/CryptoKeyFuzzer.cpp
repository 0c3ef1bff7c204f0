#include <cstddef>
#include <cstdint>
#include <span>

#include "common/proto/Keys.h"
#include "fuzz/RecordFuzzing.h"

using Vorkel::Common::Fuzz::IgnoringDocumentedFailures;
using Vorkel::Common::Fuzz::ReadStableRecord;
namespace Proto = Vorkel::Common::Proto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto key = ReadStableRecord<Proto::CryptoKey>(std::span(data, size));
  if (!key) return 0;
  using Records = Proto::Records::CryptoKey;
  // Each conversion checks algorithm, type and inner record in its own order, so each gets the key.
  IgnoringDocumentedFailures([&] { Records::ToEccPublicKey(*key); });
  IgnoringDocumentedFailures([&] { Records::ToEccPrivateKey(*key); });
  IgnoringDocumentedFailures([&] { Records::ToHybridEcMlKemPublicKey(*key); });
  IgnoringDocumentedFailures([&] { Records::ToHybridEcMlKemPrivateKey(*key); });
  IgnoringDocumentedFailures([&] { Records::Explain(*key); });
  return 0;
}
