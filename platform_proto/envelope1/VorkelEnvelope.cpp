/*
 * Reads the two serialized parts of an envelope, either as raw bytes or as decoded records. Both
 * routes start from the stored fields and keep no cached result, so a later change to the envelope
 * shows in the next call.
 */
#include "platform_proto/envelope1/VorkelEnvelope.h"

#include "common/proto/Utils.h"
#include "platform_proto/Create.h"

namespace Vorkel::Proto::Envelope1::Records {

using Common::AsBytes;
using Common::Bytes;

namespace {

// Protobuf holds a bytes field in a std::string; the copy takes its whole length, so zero bytes
// inside it are kept.
Bytes Copy(const std::string& field) {
  const auto bytes = AsBytes(field);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

Bytes VorkelEnvelope::IdBytes(const Envelope1::VorkelEnvelope& envelope) {
  return Copy(envelope.identity_data_bytes());
}

Bytes VorkelEnvelope::AdBytes(const Envelope1::VorkelEnvelope& envelope) {
  return Copy(envelope.associated_data_bytes());
}

// The parts are joined with nothing between them: 01 02 and 03 give 01 02 03. The order matters to
// whoever signs or checks the result.
Bytes VorkelEnvelope::AdIdBytes(const Envelope1::VorkelEnvelope& envelope) {
  return Common::Proto::Utils::Combine(AsBytes(envelope.associated_data_bytes()),
                                       AsBytes(envelope.identity_data_bytes()));
}

Envelope1::AssociatedData VorkelEnvelope::GetAssociatedData(const Envelope1::VorkelEnvelope& envelope) {
  return CreateFromByteString<Envelope1::AssociatedData>(envelope.associated_data_bytes());
}

Envelope1::IdentityData VorkelEnvelope::GetIdentityData(const Envelope1::VorkelEnvelope& envelope) {
  return CreateFromByteString<Envelope1::IdentityData>(envelope.identity_data_bytes());
}

}  // namespace Vorkel::Proto::Envelope1::Records
