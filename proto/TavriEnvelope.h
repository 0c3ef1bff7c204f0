#pragma once

#include <optional>

#include "common/proto/Base64.h"
#include "proto/AssociatedData2.pb.h"
#include "proto/IdentityData.pb.h"
#include "proto/TavriEnvelope.pb.h"

namespace Tavri::Proto::Records {

// The identity and associated data are authenticated as the exact bytes the envelope holds, so they are only
// ever copied or decoded for reading, never re-encoded into the envelope. Each byte array is a fresh copy.
struct TavriEnvelope {
  static Vorkel::Common::Bytes IdBytes(const Proto::TavriEnvelope& envelope);
  static Vorkel::Common::Bytes AdBytes(const Proto::TavriEnvelope& envelope);
  // The associated data followed by the identity data.
  static Vorkel::Common::Bytes AdIdBytes(const Proto::TavriEnvelope& envelope);

  // None when the field is empty; malformed bytes are a ParseError.
  static std::optional<Proto::IdentityData> GetIdentityData(const Proto::TavriEnvelope& envelope);
  static std::optional<Proto::AssociatedData2> GetAssociatedData2(const Proto::TavriEnvelope& envelope);
};

}  // namespace Tavri::Proto::Records
