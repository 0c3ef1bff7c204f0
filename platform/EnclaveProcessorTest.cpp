/*
 * Runs the enclave's handlers with keys from a test certificate chain and opens the results to
 * check them. The fixture's enclave signs with the domain-accounts key and decrypts with a server
 * key issued under domain services. Certification tests vary the role, type and name in a signing
 * request; the mail test follows the user data through encryption, the mailer request and the QR
 * code back to the plain record.
 */
#include "platform/EnclaveProcessor.h"

#include <gtest/gtest.h>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/CertificateVerification.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"
#include "platform/QrCodeReader.h"
#include "platform_proto/data/EncryptedUserData.pb.h"
#include "platform_proto/mailer/MailerRequest.pb.h"

namespace Vorkel::Common::Crypto::Enclave {
namespace {

using namespace std::chrono_literals;
using Testing::Issue;
namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;
namespace EnclaveRecords = Vorkel::Proto::Enclave;

class EnclaveProcessorTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  Proto::CertifiedKeyPair services_ =
      Issue(chain_.domain, Role::SharedKeyName::DomainServices, Type::Domain, "example.org");
  Proto::CertifiedKeyPair encryption_ =
      Issue(services_, Role::Server2Server::EnclaveRead, Type::Server, "enclave.example.org");
  // Declared last because it is built from key pairs that the members above create.
  EnclaveProcessor enclave_{encryption_, chain_.domainAccounts, "example.org"};

  // Makes a signing request for a new random key, running for 365 days from now; the private key
  // is not kept, as the tests need only the certificate.
  static EnclaveRecords::NewUserCertifyRequest Request(std::string_view role, std::string_view name,
                                                       std::string_view type) {
    EnclaveRecords::NewUserCertifyRequest request;
    *request.mutable_account_certificate_csr() = CryptoUtils::CreateCertificateSigningRequest(
        CryptoUtils::GetRandomAsymCryptoKeyPair(false), role, name, type, Proto::Now() + 24h * 365);
    return request;
  }
};

TEST_F(EnclaveProcessorTest, CertifiesAnAccountKeyUnderItsSigningKey) {
  const auto result = enclave_.NewUserCertify(
      Request(Role::SharedKeyName::Account, "alice@example.org", Type::User), "alice@example.org");
  ASSERT_TRUE(result.IsSuccess()) << result.Message().value_or("");
  const auto& certificate = result.Data()->account_certificate();
  EXPECT_EQ(result.Data()->error_code(), 0);
  const auto statement = Proto::Records::Certificate::AsCertifiedPublicKey(certificate);
  EXPECT_EQ(statement.key_role(), Role::SharedKeyName::Account);
  EXPECT_EQ(statement.subject_type(), Type::User);
  // The issuer carried in the certificate has to be the certificate of the key that signed it.
  EXPECT_TRUE(Proto::ProtoBase::Equals(*Proto::Records::Certificate::IssuerCertificate(certificate),
                                       chain_.domainAccounts.certificate()));
  Certificate::CertContext context;
  EXPECT_TRUE(CryptoUtils::IsValidAccountCertificate(certificate, "alice@example.org", context))
      << context.Error;
}

TEST_F(EnclaveProcessorTest, RefusesRequestsOutsideTheAccountRole) {
  struct Case {
    const char* name;
    EnclaveRecords::NewUserCertifyRequest request;
    // A part of the reason, so the table does not depend on its full wording.
    std::string expected;
  };
  auto badSignature = Request(Role::SharedKeyName::Account, "alice@example.org", Type::User);
  badSignature.mutable_account_certificate_csr()->mutable_self_signing_sig()->set_crypto_hash_bytes(
      Proto::ProtoBase::GetByteString(Proto::CryptoHash()));
  // Measured against a valid account request for alice, the first three cases change one value
  // each; the last carries no signing request at all.
  const std::vector<Case> cases = {
      {"role", Request(Role::SharedKeyName::DomainAccounts, "alice@example.org", Type::User), "key role"},
      {"type", Request(Role::SharedKeyName::Account, "alice@example.org", Type::App), "subject type"},
      {"name", Request(Role::SharedKeyName::Account, "mallory@example.org", Type::User), "subject name"},
      {"no signing request", EnclaveRecords::NewUserCertifyRequest(), "no certificate signing request"},
  };
  for (const auto& c : cases) {
    const auto result = enclave_.NewUserCertify(c.request, "alice@example.org");
    EXPECT_TRUE(result.IsError()) << c.name;
    EXPECT_FALSE(result.Data().has_value()) << c.name;
    EXPECT_NE(result.Message().value_or("").find(c.expected), std::string::npos)
        << c.name << ": " << result.Message().value_or("");
  }
}

TEST_F(EnclaveProcessorTest, ExistingUserMailCarriesTheMailKeyAsAQrCode) {
  Vorkel::Proto::Data::EncryptedUserData userData;
  userData.set_username("alice@example.org");
  userData.set_password_hash("hash");
  EnclaveRecords::ExistingUserEmailRequest request;
  request.set_username("alice@example.org");
  request.set_email("alice@mail.example");
  *request.mutable_encrypted_user_data() =
      CryptoUtils::EncryptAsym(Proto::ProtoBase::GetByteArray(userData), encryption_.key_pair().public_key());
  const auto result = enclave_.ExistingUserEmail(request);
  ASSERT_TRUE(result.IsSuccess());
  const auto& response = *result.Data();
  EXPECT_EQ(response.username(), "alice@example.org");

  // The mailer request is encrypted to the enclave's own public key, so the test opens it with the
  // matching private key.
  const auto mailer = Proto::Create<Vorkel::Proto::Mailer::MailerRequest>(
      CryptoUtils::DecryptAsym(response.encrypted_mailer_request(), encryption_.key_pair().private_key()));
  EXPECT_EQ(mailer.email(), "alice@mail.example");
  EXPECT_EQ(mailer.template_name(), EnclaveProcessor::kTemplateName);
  // Ends the test on a wrong count, because the indexed reads below could otherwise run out of
  // range.
  ASSERT_EQ(mailer.params_size(), 3);
  EXPECT_EQ(mailer.params(0).key(), EnclaveProcessor::kUserNameParameter);
  EXPECT_EQ(mailer.params(0).value(), "alice@example.org");
  EXPECT_EQ(mailer.params(1).key(), Type::Domain);
  EXPECT_EQ(mailer.params(1).value(), "EXAMPLE.ORG");
  EXPECT_EQ(mailer.params(2).key(), EnclaveProcessor::kQrParameter);
  const std::string& source = mailer.params(2).value();
  // With a start position of 0, rfind can match only at the beginning, so this tests for the
  // prefix that the next step cuts off.
  ASSERT_EQ(source.rfind(EnclaveProcessor::kImageSourcePrefix, 0), 0u);
  const Bytes png = Base64::Decode(source.substr(EnclaveProcessor::kImageSourcePrefix.size()));
  EXPECT_EQ(Testing::PngSize(png), std::make_pair(111u, 111u));

  const auto keyText = Testing::ReadQrCode(png);
  // Reading the image back needs an external program; without it the test is skipped here, after
  // the checks above have run.
  if (!keyText) GTEST_SKIP() << "zbarimg is not installed";
  // Base64 writes 4 characters for 3 bytes, so 48 characters are 12 groups, or 34 to 36 bytes of
  // serialised key.
  EXPECT_EQ(keyText->size(), 48u);
  const auto mailKey = Proto::CreateFromBase64<Proto::CryptoKey>(*keyText);
  ASSERT_TRUE(mailKey.has_value());
  // The key read from the image has to open the data in the same response and give back the record
  // that was sent in.
  const auto opened = Proto::Create<Vorkel::Proto::Data::EncryptedUserData>(
      CryptoUtils::SymDecrypt(response.mail_encrypted_user_data(), *mailKey, Bytes{}));
  EXPECT_TRUE(Proto::ProtoBase::Equals(opened, userData));
}

TEST_F(EnclaveProcessorTest, ExistingUserRefusals) {
  EnclaveRecords::ExistingUserEmailRequest request;
  // The request has no user data yet, a case with an error type of its own.
  EXPECT_THROW(enclave_.ExistingUserEmail(request), ArgumentNullError);
  *request.mutable_encrypted_user_data() =
      CryptoUtils::EncryptAsym(Bytes{1, 2, 3}, CryptoUtils::GetRandomAsymCryptoKeyPair(false).public_key());
  // The data is encrypted to a random key instead of the enclave's, so it cannot be opened; the
  // test leaves the exception type open.
  EXPECT_THROW(enclave_.ExistingUserEmail(request), std::exception);
  EXPECT_THROW(EnclaveProcessor::GetStatus("id"), NotImplementedError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::Enclave
