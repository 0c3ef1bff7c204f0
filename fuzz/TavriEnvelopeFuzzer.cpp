#include <cstddef>
#include <cstdint>
#include <span>

#include "RecordFuzzing.h"
#include "proto/TavriEnvelope.h"
#include "proto/TavriEnvelope.pb.h"

namespace Fuzz = Vorkel::Common::Fuzz;
namespace Records = Tavri::Proto::Records;

// The input is an item file or a folder-key file: both hold an envelope, whose identity and associated data
// are records of their own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto envelope = Fuzz::ReadStableRecord<Tavri::Proto::TavriEnvelope>(std::span(data, size));
  if (!envelope) return 0;
  // As in ReadStableRecord: protobuf's line for each refused text would dominate the run.
  const google::protobuf::LogSilencer silencer;
  Fuzz::IgnoringDocumentedFailures(
      [&] { static_cast<void>(Records::TavriEnvelope::GetIdentityData(*envelope)); });
  Fuzz::IgnoringDocumentedFailures(
      [&] { static_cast<void>(Records::TavriEnvelope::GetAssociatedData2(*envelope)); });
  static_cast<void>(Records::TavriEnvelope::AdIdBytes(*envelope));
  return 0;
}
