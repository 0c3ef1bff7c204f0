/*
 * Answers two kinds of request with the enclave's key pairs. For a new user it checks a signing
 * request and signs the resulting certificate with the signing key pair. For an existing user it
 * decrypts their data with the encryption key pair, encrypts it again under a new key, and puts
 * that key as a QR code into a mailer request encrypted to itself. Static helpers build the image
 * source and write log lines.
 */
#include "platform/EnclaveProcessor.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <iostream>
#include <locale>

#include "common/client/CommonContext.h"
#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Const.h"
#include "platform/QrCodePng.h"
#include "platform_proto/data/EncryptedUserData.pb.h"
#include "platform_proto/mailer/MailerRequest.pb.h"

namespace Vorkel::Common::Crypto::Enclave {
namespace {

using Client::Api::CommonContext;
namespace EnclaveRecords = Vorkel::Proto::Enclave;

// Changes a copy byte by byte under the global C++ locale, so example.org becomes EXAMPLE.ORG; the
// result for bytes outside ASCII depends on that locale.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  const auto& facet = std::use_facet<std::ctype<char>>(std::locale());
  facet.toupper(upper.data(), upper.data() + upper.size());
  return upper;
}

}  // namespace

EnclaveProcessor::EnclaveProcessor(Proto::CertifiedKeyPair encryptionKeyPair,
                                   Proto::CertifiedKeyPair signingKeyPair, std::string domainName)
    : encryptionKeyPair_(std::move(encryptionKeyPair)),
      signingKeyPair_(std::move(signingKeyPair)),
      domainName_(std::move(domainName)) {}

Http::HttpResponseModel<EnclaveRecords::NewUserCertifyResponse> EnclaveProcessor::NewUserCertify(
    const EnclaveRecords::NewUserCertifyRequest& request, std::string_view subjectName) const {
  using Response = EnclaveRecords::NewUserCertifyResponse;
  // An absent message would read as an empty one, so it is refused here with a reason of its own.
  if (!request.has_account_certificate_csr()) {
    return CommonContext::ErrorResponse<Response>("The request carries no certificate signing request.");
  }
  Proto::CertifiedPublicKey statement;
  std::string error;
  // The role, subject name and subject type passed here are what the request has to match, so a
  // request for a role such as domain-accounts is refused before anything is signed.
  if (!CryptoUtils::VerifyCertificateSigningRequest(request.account_certificate_csr(), statement, error,
                                                    Proto::Const::KeyRole::SharedKeyName::Account,
                                                    subjectName, Proto::Const::SubjectType::User)) {
    return CommonContext::ErrorResponse<Response>(error);
  }
  // The signature covers certificate_data, so that has to be built from the statement before
  // signing and left unchanged afterwards.
  auto certificate = Proto::Records::Certificate::Create(statement);
  *certificate.mutable_certifying_sig() =
      CryptoUtils::SignCertified(certificate.certificate_data(), signingKeyPair_);
  Response response;
  *response.mutable_account_certificate() = certificate;
  response.set_error_code(0);
  return CommonContext::SuccessResponse<Response>(std::move(response));
}

Http::HttpResponseModel<EnclaveRecords::ExistingUserEmailResponse> EnclaveProcessor::ExistingUserEmail(
    const EnclaveRecords::ExistingUserEmailRequest& request) const {
  if (!request.has_encrypted_user_data()) throw ArgumentNullError("The request carries no user data.");
  EnclaveRecords::ExistingUserEmailResponse response;
  response.set_username(request.username());
  const Bytes plaintext =
      CryptoUtils::DecryptAsym(request.encrypted_user_data(), encryptionKeyPair_.key_pair().private_key());
  // Parsing before encrypting again means that data which decrypts but is no valid record raises
  // here instead of being passed on.
  const auto userData = Proto::Create<Vorkel::Proto::Data::EncryptedUserData>(plaintext);

  // New for each call, and sent out only inside the encrypted mailer request, so the response does
  // not show it in the clear.
  const Proto::CryptoKey mailKey = CryptoUtils::GetRandomSymKey();
  Vorkel::Proto::Mailer::MailerRequest mailerRequest;
  mailerRequest.set_template_name(std::string(kTemplateName));
  mailerRequest.set_email(request.email());
  // Appends, so the parameters keep the order of the calls: user name, domain, QR image.
  auto addParameter = [&](std::string_view key, std::string value) {
    auto* parameter = mailerRequest.add_params();
    parameter->set_key(std::string(key));
    parameter->set_value(std::move(value));
  };
  addParameter(kUserNameParameter, request.username());
  addParameter(Proto::Const::SubjectType::Domain, UpperCase(domainName_));
  // The QR code holds the serialised key as base64 text, so a scan gives text from which the key
  // record can be read back.
  addParameter(kQrParameter, GetQrCodeImgSrc(Proto::ProtoBase::GetBase64String(mailKey)));

  *response.mutable_mail_encrypted_user_data() = CryptoUtils::SymEncrypt(userData, mailKey, Bytes{});
  *response.mutable_encrypted_mailer_request() = CryptoUtils::EncryptAsym(
      Proto::ProtoBase::GetByteArray(mailerRequest), encryptionKeyPair_.key_pair().public_key());
  return CommonContext::SuccessResponse<EnclaveRecords::ExistingUserEmailResponse>(std::move(response));
}

std::string EnclaveProcessor::GetQrCodeImgSrc(std::string_view text) {
  return std::string(kImageSourcePrefix) + Base64::Encode(QrCodePng::Render(text));
}

void EnclaveProcessor::GetStatus(std::string_view) {
  throw NotImplementedError("The enclave does not report request status.");
}

void EnclaveProcessor::LogDebug(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  // localtime_r writes to this local, whereas localtime may share one buffer between threads.
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified; printing by
  // this length then gives an empty stamp.
  const size_t length = std::strftime(stamp, sizeof stamp, "%x %X", &local);
  std::cout << std::string_view(stamp, length) << " | " << text << std::endl;
}

}  // namespace Vorkel::Common::Crypto::Enclave
