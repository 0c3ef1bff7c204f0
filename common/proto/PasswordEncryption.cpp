/*
 * Wraps a parameter message, serialized to opaque bytes, beside its KDF type; the pairing is not
 * checked.
 */
#include "common/proto/PasswordEncryption.h"

namespace Vorkel::Common::Proto::Records {

Proto::KdfParams KdfParams::Create(KdfType type, const google::protobuf::MessageLite& parameters) {
  Proto::KdfParams params;
  params.set_kdf_type(type);
  params.set_kdf_params(ProtoBase::GetByteString(parameters));
  return params;
}

}  // namespace Vorkel::Common::Proto::Records
