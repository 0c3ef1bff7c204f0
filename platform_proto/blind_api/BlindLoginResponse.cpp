/*
 * Copies the key pair and certificate of a login response into one record.
 */
#include "platform_proto/blind_api/BlindLoginResponse.h"

namespace Vorkel::Proto::BlindApi::Records {

Common::Proto::CertifiedKeyPair BlindLoginResponse::GetKeyApiAccessCertifiedKeyPair(
    const BlindApi::BlindLoginResponse& response) {
  Common::Proto::CertifiedKeyPair pair;
  // mutable_key_pair() would mark the field as present, so it is called for a present source
  // alone.
  if (response.has_key_api_access_key_pair()) *pair.mutable_key_pair() = response.key_api_access_key_pair();
  if (response.has_key_api_access_cert()) *pair.mutable_certificate() = response.key_api_access_cert();
  return pair;
}

}  // namespace Vorkel::Proto::BlindApi::Records
