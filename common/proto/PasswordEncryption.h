/*
 * Declares the factory that nests an encoded parameter message inside a generic KDF record.
 */
#pragma once

#include "common/proto/PasswordEncryption.pb.h"
#include "common/proto/ProtoBase.h"

namespace Vorkel::Common::Proto::Records {

struct KdfParams {
  static Proto::KdfParams Create(KdfType type, const google::protobuf::MessageLite& parameters);
};

}  // namespace Vorkel::Common::Proto::Records
