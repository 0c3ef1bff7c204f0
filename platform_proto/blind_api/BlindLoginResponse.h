#pragma once

#include "common/proto/Certificates.pb.h"
#include "platform_proto/blind_api/BlindLoginResponse.pb.h"

namespace Vorkel::Proto::BlindApi::Records {

struct BlindLoginResponse {
  // The key-API access key pair with the certificate that certifies it. The record owns copies of both: a
  // protobuf record cannot share a nested record with another. An absent field stays absent.
  static Common::Proto::CertifiedKeyPair GetKeyApiAccessCertifiedKeyPair(
      const BlindApi::BlindLoginResponse& response);
};

}  // namespace Vorkel::Proto::BlindApi::Records
