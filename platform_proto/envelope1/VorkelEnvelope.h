#pragma once

#include "common/proto/Base64.h"
#include "platform_proto/envelope1/AssociatedData.pb.h"
#include "platform_proto/envelope1/IdentityData.pb.h"
#include "platform_proto/envelope1/VorkelEnvelope.pb.h"

namespace Vorkel::Proto::Envelope1::Records {

// The identity and associated data are signed as the exact bytes the envelope holds, so they are copied or
// decoded for reading and never re-encoded. Every byte array is a fresh copy, empty for an empty field.
struct VorkelEnvelope {
  static Common::Bytes IdBytes(const Envelope1::VorkelEnvelope& envelope);
  static Common::Bytes AdBytes(const Envelope1::VorkelEnvelope& envelope);
  // The associated data followed by the identity data.
  static Common::Bytes AdIdBytes(const Envelope1::VorkelEnvelope& envelope);

  // Decoded afresh on every call: empty bytes give an all-default record, malformed bytes a ParseError.
  static Envelope1::AssociatedData GetAssociatedData(const Envelope1::VorkelEnvelope& envelope);
  static Envelope1::IdentityData GetIdentityData(const Envelope1::VorkelEnvelope& envelope);
};

}  // namespace Vorkel::Proto::Envelope1::Records
