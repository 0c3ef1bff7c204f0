/*
 * Checks that the extracted record copies the access key pair and its certificate and mirrors
 * their presence, from neither part set, through both, to the key pair alone.
 */
#include "platform_proto/blind_api/BlindLoginResponse.h"

#include <gtest/gtest.h>

#include "common/proto/ProtoBase.h"

namespace Vorkel::Proto::BlindApi::Records {
namespace {

using Common::Proto::ProtoBase;

// Reading an unset nested record yields a default one, so presence has to be asked for with the
// has_ methods.
TEST(BlindLoginResponseTest, CertifiedKeyPairOfANewResponseHasNeitherPart) {
  const auto pair = BlindLoginResponse::GetKeyApiAccessCertifiedKeyPair(BlindApi::BlindLoginResponse());
  EXPECT_FALSE(pair.has_key_pair());
  EXPECT_FALSE(pair.has_certificate());
}

TEST(BlindLoginResponseTest, CertifiedKeyPairCarriesTheAccessPairAndItsCertificate) {
  BlindApi::BlindLoginResponse response;
  response.mutable_key_api_access_key_pair()->mutable_public_key()->set_key_bytes("pub");
  response.mutable_key_api_access_cert()->set_certificate_data("cert");
  // The other keys of the response are not part of the pair.
  response.mutable_blue_key_root()->set_key_bytes("blue");

  const auto pair = BlindLoginResponse::GetKeyApiAccessCertifiedKeyPair(response);
  EXPECT_TRUE(ProtoBase::Equals(pair.key_pair(), response.key_api_access_key_pair()));
  EXPECT_TRUE(ProtoBase::Equals(pair.certificate(), response.key_api_access_cert()));

  // Only one of the two present: the other stays absent.
  response.clear_key_api_access_cert();
  // The response is reused with its certificate cleared, and the pair is extracted anew because
  // the earlier one is a separate copy.
  const auto keyOnly = BlindLoginResponse::GetKeyApiAccessCertifiedKeyPair(response);
  EXPECT_TRUE(keyOnly.has_key_pair());
  EXPECT_FALSE(keyOnly.has_certificate());
}

}  // namespace
}  // namespace Vorkel::Proto::BlindApi::Records
