#pragma once

#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Fuzz {

// abort() makes libFuzzer keep the input and print the stack, as for a sanitizer report.
[[noreturn]] inline void ReportFinding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

// Malformed records may fail with any of the documented exceptions. protobuf reports a failed internal check
// with an exception derived from std::exception too, and that one is a finding, not malformed input.
template <class Run>
void IgnoringDocumentedFailures(Run&& run) {
  try {
    run();
  } catch (const google::protobuf::FatalException& failure) {
    ReportFinding(std::string("protobuf check failed: ") + failure.what());
  } catch (const std::exception&) {
  }
}

// A record that was read once must encode to bytes that read back to the same encoding; otherwise a record
// would change on its way through the client.
template <Proto::Message T>
std::optional<T> ReadStableRecord(std::span<const uint8_t> bytes) {
  // protobuf logs every string of invalid UTF-8 it refuses; writing that out would dominate the run.
  // Failed checks are fatal, not logged, so the silencer hides no finding.
  const google::protobuf::LogSilencer silencer;
  std::optional<T> record;
  IgnoringDocumentedFailures([&] { record = Proto::Create<T>(bytes); });
  if (!record) return std::nullopt;
  const std::string encoded = record->SerializeAsString();
  std::optional<T> reread;
  IgnoringDocumentedFailures([&] { reread = Proto::CreateFromByteString<T>(encoded); });
  if (!reread || reread->SerializeAsString() != encoded) {
    ReportFinding("the " + T::descriptor()->name() + " record does not read back its own encoding");
  }
  return record;
}

}  // namespace Vorkel::Common::Fuzz
