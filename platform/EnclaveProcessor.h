#pragma once

#include <string>
#include <string_view>

#include "common/client/HttpResponseModel.h"
#include "common/proto/Certificates.h"
#include "platform_proto/enclave/ExistingUserEmailRequest.pb.h"
#include "platform_proto/enclave/ExistingUserEmailResponse.pb.h"
#include "platform_proto/enclave/NewUserCertifyRequest.pb.h"
#include "platform_proto/enclave/NewUserCertifyResponse.pb.h"

namespace Vorkel::Common::Crypto::Enclave {

// The request handlers of a certification enclave: it certifies new account keys and prepares the mail that
// lets an existing user recover their data. Its fields are only read after construction, so it may serve
// requests concurrently.
class EnclaveProcessor {
 public:
  static constexpr std::string_view kTemplateName = "existing-user-email";
  static constexpr std::string_view kUserNameParameter = "username";
  static constexpr std::string_view kQrParameter = "qr";
  static constexpr std::string_view kImageSourcePrefix = "data:image/png;base64,";

  EnclaveProcessor(Proto::CertifiedKeyPair encryptionKeyPair, Proto::CertifiedKeyPair signingKeyPair,
                   std::string domainName);

  // Certifies the account key of a signing request that is self-signed, runs for an acceptable time, and asks
  // for the account role with the given user as subject. A refused request gives an error result with the
  // reason, and nothing is signed; a request without a signing request is refused the same way.
  Http::HttpResponseModel<Vorkel::Proto::Enclave::NewUserCertifyResponse> NewUserCertify(
      const Vorkel::Proto::Enclave::NewUserCertifyRequest& request, std::string_view subjectName) const;

  // Re-encrypts the user's data under a fresh mail key and encrypts to the enclave's own key a mailer request
  // whose mail carries that key as a QR code. User data that does not decrypt or parse raises; a request
  // without user data is an ArgumentNullError.
  Http::HttpResponseModel<Vorkel::Proto::Enclave::ExistingUserEmailResponse> ExistingUserEmail(
      const Vorkel::Proto::Enclave::ExistingUserEmailRequest& request) const;

  // The text as a QR code PNG, as the source of an HTML image.
  static std::string GetQrCodeImgSrc(std::string_view text);

  [[noreturn]] static void GetStatus(std::string_view requestId);
  static void LogDebug(std::string_view text);

  const Proto::CertifiedKeyPair& EncryptionKeyPair() const { return encryptionKeyPair_; }
  const Proto::CertifiedKeyPair& SigningKeyPair() const { return signingKeyPair_; }
  const std::string& DomainName() const { return domainName_; }

 private:
  Proto::CertifiedKeyPair encryptionKeyPair_;
  Proto::CertifiedKeyPair signingKeyPair_;
  std::string domainName_;
};

}  // namespace Vorkel::Common::Crypto::Enclave
