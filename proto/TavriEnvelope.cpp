/*
 * Reads the identity data and associated data of an envelope in two forms: as the stored bytes,
 * for authentication, and as decoded records, for looking at their fields. The envelope is never
 * changed.
 */
#include "proto/TavriEnvelope.h"

#include "common/proto/Utils.h"
#include "proto/Decoders.h"

namespace Tavri::Proto::Records {

using Vorkel::Common::AsBytes;
using Vorkel::Common::Bytes;

Bytes TavriEnvelope::IdBytes(const Proto::TavriEnvelope& envelope) {
  const auto bytes = AsBytes(envelope.identity_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes TavriEnvelope::AdBytes(const Proto::TavriEnvelope& envelope) {
  const auto bytes = AsBytes(envelope.associated_data_bytes());
  return Bytes(bytes.begin(), bytes.end());
}

Bytes TavriEnvelope::AdIdBytes(const Proto::TavriEnvelope& envelope) {
  return Vorkel::Common::Proto::Utils::Combine(AsBytes(envelope.associated_data_bytes()),
                                               AsBytes(envelope.identity_data_bytes()));
}

// The result is a separate record. Encoding it again can give other bytes than the envelope holds,
// for instance when the fields came out of order, so authentication has to use IdBytes.
std::optional<Proto::IdentityData> TavriEnvelope::GetIdentityData(const Proto::TavriEnvelope& envelope) {
  return Proto::CreateFromByteString<Proto::IdentityData>(envelope.identity_data_bytes());
}

std::optional<Proto::AssociatedData2> TavriEnvelope::GetAssociatedData2(
    const Proto::TavriEnvelope& envelope) {
  return Proto::CreateFromByteString<Proto::AssociatedData2>(envelope.associated_data_bytes());
}

}  // namespace Tavri::Proto::Records
