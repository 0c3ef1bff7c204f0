#include "common/crypto/CertificateVerification.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/crypto/CertificateIssuing.h"
#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/PasswordEncryption.h"
#include "common/crypto/RootOfTrust.h"
#include "common/crypto/Signing.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using namespace std::chrono_literals;
using Certificate::CertContext;
using Testing::Issue;
namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;
namespace Path = Proto::Const::KeyRolePath;

// GoogleTest constructs a new fixture object for each test, so a test gets its own chain_ and
// cannot see changes made to it by another test.
class CertificateVerificationTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  const Proto::Certificate& account() const { return chain_.account.certificate(); }
};

TEST_F(CertificateVerificationTest, RootOfTrust) {
  // Starts with text in it, so that the emptiness check after the success proves that the call
  // clears an old error.
  std::string error = "stale";
  EXPECT_TRUE(IsRootOfTrust(chain_.root.certificate(), error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(IsRootOfTrustPublicKey(chain_.root));

  // The certificate is self-signed with the test root's key pair and differs in its role, so a
  // check of the key alone would accept it.
  const auto otherRole = GetSelfSignedKeyPair(Testing::TestRootKeyPair(), Role::CA::DomainCa);
  EXPECT_FALSE(IsRootOfTrust(otherRole.certificate(), error));
  EXPECT_EQ(error, "The root certificate's key role is \"domain-ca\", but \"root\" is required.");

  // The reverse case: the role is right, but the key is a random one. A correct self-signature and
  // the root role are not enough to be the root of trust.
  const auto otherKey = GetRandomSelfSignedKeyPair(Role::CA::Root);
  EXPECT_FALSE(IsRootOfTrust(otherKey.certificate(), error));
  EXPECT_EQ(error, "The top certificate's key is not the root of trust.");

  // Removing the signature leaves role and key as they were, so these refusals depend on the
  // signature being checked. The third call shows that handing in the trusted key does not replace
  // a signature.
  auto unsignedRoot = chain_.root.certificate();
  unsignedRoot.clear_certifying_sig();
  EXPECT_FALSE(IsRootOfTrust(unsignedRoot, error));
  EXPECT_FALSE(VerifyCertificateHashSig(unsignedRoot));
  EXPECT_FALSE(VerifyCertificateHashSigWithTrustedPubKey(unsignedRoot, RootOfTrustPublicKey()));

  // The key itself is unchanged. One added usage entry, even the unspecified one, already makes it
  // a different key, so the comparison covers more than the key bytes.
  auto withUsage = RootOfTrustPublicKey();
  withUsage.add_key_usage(Proto::KEY_USAGE_UNSPECIFIED);
  EXPECT_FALSE(IsRootOfTrustPublicKey(withUsage));
}

TEST_F(CertificateVerificationTest, Requirements) {
  struct Case {
    const char* name;
    // An unset Requirement asks for nothing, while an empty string is a value that the chain must
    // match. The last case depends on this difference.
    Requirement path, user, domain, app;
    bool valid;
    // A part of the expected message. The empty string is found in every text, so the valid cases
    // demand nothing of the error.
    std::string error;
  };
  // The conflict case passes a user and a domain that contradict each other. Its message compares
  // the two arguments, unlike the cases that report what the chain holds.
  const std::vector<Case> cases = {
      {"none", {}, {}, {}, {}, true, ""},
      {"all right", Path::Account, "alice@example.org", "example.org", {}, true, ""},
      {"user implies domain", {}, "alice@example.org", {}, {}, true, ""},
      {"wrong path", Path::DomainAccounts, {}, {}, {}, false, "The chain's key-role path is"},
      {"other user", {}, "bob@example.org", {}, {}, false, "The chain's user is \"alice@example.org\""},
      {"domain against user",
       {},
       "alice@example.org",
       "other.org",
       {},
       false,
       "The domain \"other.org\" was given, but the domain of the user \"alice@example.org\" is required."},
      {"wrong domain", {}, {}, "other.org", {}, false, "The chain's domain is \"example.org\""},
      {"empty application is a requirement", {}, {}, {}, "", false, "The chain's application is \"\""},
  };
  // Each case gets a new context, so an error left by an earlier case cannot satisfy the search
  // for the expected text.
  for (const auto& c : cases) {
    CertContext context;
    EXPECT_EQ(VerifyCertificate(&account(), c.path, c.user, c.domain, c.app, context), c.valid) << c.name;
    EXPECT_NE(context.Error.find(c.error), std::string::npos) << c.name << ": " << context.Error;
  }
  CertContext context;
  // A null certificate is answered with false and not with an exception, so callers may pass an
  // absent certificate.
  EXPECT_FALSE(VerifyCertificate(nullptr, std::nullopt, context));

  // A user without '@' that the chain names itself still fails the requirement.
  const auto odd = Issue(chain_.domainAccounts, Role::SharedKeyName::Account, Type::User, "alice");
  EXPECT_FALSE(VerifyCertificate(&odd.certificate(), {}, "alice", {}, {}, context));
}

TEST_F(CertificateVerificationTest, CertifiedKeyPairs) {
  CertContext context;
  EXPECT_TRUE(VerifyCertifiedKeyPair(chain_.account, context)) << context.Error;
  // The account's certificate is combined with the domain's key pair. Both parts are intact by
  // themselves, so only the comparison of the certified key with the pair's public key can find
  // the mismatch.
  auto swapped = chain_.account;
  *swapped.mutable_key_pair() = chain_.domain.key_pair();
  EXPECT_FALSE(VerifyCertifiedKeyPair(swapped, context));
  EXPECT_EQ(context.Error, "The key pair's public key is not the certified key.");
  // The same mismatch is worded differently by the role-specific check, so the two messages have
  // to be kept apart when either is changed.
  EXPECT_FALSE(IsValidAccountCertificate(swapped, "alice@example.org", context));
  EXPECT_EQ(context.Error, "The certificate does not certify the key pair's public key.");
  // A pair without a certificate gives false. That differs from a certificate that is present but
  // has unreadable data, which raises an exception in the table test below.
  EXPECT_FALSE(VerifyCertifiedKeyPair(Proto::CertifiedKeyPair(), context));
}

TEST_F(CertificateVerificationTest, CertifiedSignatures) {
  const Bytes data = {1, 2, 3};
  const auto sig = SignCertified(data, chain_.account);
  CertContext context;
  EXPECT_TRUE(VerifyCertifiedSig(data, sig, context, Path::Account)) << context.Error;
  // Only the last byte differs, 4 instead of 3, while signature and certificate stay intact. The
  // message therefore has to blame the signature and not the chain.
  EXPECT_FALSE(VerifyCertifiedSig(Bytes{1, 2, 4}, sig, context));
  EXPECT_EQ(context.Error, "The signature does not verify with the signer's key.");
  // The context is the one used by the successful check before. A failed check must leave no
  // key-role path in it, or a caller could read the result of the earlier signature.
  EXPECT_FALSE(context.KeyRolePath.has_value());

  // Without its certificate the signature is a self-signature. It still matches the data, but
  // nothing links its key to the root of trust, so it is refused.
  auto selfSigned = sig;
  selfSigned.clear_sig_certificate();
  EXPECT_FALSE(VerifyCertifiedSig(data, selfSigned, context));

  Proto::StringObject message;
  message.set_value("hello");
  auto record = SignCertified(message, chain_.account);
  EXPECT_TRUE(VerifyCertSignedBytes(record, context));
  // Flips the lowest bit of the last signed byte, turning the final 'o' of "hello" (0x6F) into 'n'
  // (0x6E). The signature is left as it was and no longer fits the bytes.
  record.mutable_bytes()->back() ^= 1;
  EXPECT_FALSE(VerifyCertSignedBytes(record, context));
  EXPECT_FALSE(VerifyCertSignedBytes(Proto::CertSignedBytes(), context));

  // This signature carries no certificate, so the caller supplies one. The account's certificate
  // names the signing key and passes, while the domain's certificate names another key and fails.
  const auto signedBytes = SignBytes(data, chain_.account.key_pair().private_key());
  EXPECT_TRUE(VerifySignedBytesWithCertificate(signedBytes, account(), context));
  EXPECT_FALSE(VerifySignedBytesWithCertificate(signedBytes, chain_.domain.certificate(), context));
}

// Certificate data that cannot be read is no failed check: every verify form raises the error of the part it
// cannot read, instead of some forms answering false.
TEST_F(CertificateVerificationTest, EveryFormRaisesAlikeOnUnreadableCertificateData) {
  using Form = std::function<bool(const Proto::CertifiedKeyPair&, CertContext&)>;
  const Bytes data = {1, 2, 3};
  // These names fit the leaf issued below and its chain, so a requirement made from them gives a
  // form no reason of its own to refuse the user, domain or application.
  const std::string user = "alice@example.org";
  const std::string domain = "example.org";
  const std::string app = "desktop";
  // Signing does not look into the certificate, so a damaged one can be attached here and first
  // comes to light in the verify form under test.
  auto certifiedSig = [&](const Proto::CertifiedKeyPair& signer) {
    return SignCertified(data, signer.key_pair().private_key(), signer.certificate());
  };
  auto certSignedBytes = [&](const Proto::CertifiedKeyPair& signer) {
    Proto::CertSignedBytes record;
    // These must be the same bytes that certifiedSig signs, because the record's signature is
    // taken from there and not computed over the record.
    record.set_bytes(std::string(data.begin(), data.end()));
    *record.mutable_sig() = certifiedSig(signer);
    return record;
  };
  // Wraps each verify form to take a pair and a context, so that one loop can run them all.
  // Several forms require a role that the leaf does not have and could answer false for that
  // reason; the expected exception shows that unreadable data takes precedence. The lambdas
  // capture local variables by reference, so the table must not outlive this test. A new verify
  // form has to be added here to be held to the same rule.
  const std::vector<std::pair<std::string, Form>> forms = {
      {"VerifyCertificate", [](auto& p, auto& c) { return VerifyCertificate(&p.certificate(), c); }},
      {"VerifyCertificate with path",
       [](auto& p, auto& c) { return VerifyCertificate(&p.certificate(), Path::Account, c); }},
      {"VerifyCertificate with requirements",
       [&](auto& p, auto& c) { return VerifyCertificate(&p.certificate(), {}, user, domain, app, c); }},
      {"CreateAndVerify",
       [](auto& p, auto& c) { return (c = CertContext::CreateAndVerify(&p.certificate())).IsValid; }},
      {"VerifyCertifiedKeyPair", [](auto& p, auto& c) { return VerifyCertifiedKeyPair(p, c); }},
      {"VerifyCertifiedKeyPair with requirements",
       [&](auto& p, auto& c) { return VerifyCertifiedKeyPair(p, {}, user, domain, app, c); }},
      {"VerifyCertifiedSig", [&](auto& p, auto& c) { return VerifyCertifiedSig(data, certifiedSig(p), c); }},
      {"VerifyCertifiedSig with path",
       [&](auto& p, auto& c) { return VerifyCertifiedSig(data, certifiedSig(p), c, Path::Account); }},
      {"VerifyCertSignedBytes",
       [&](auto& p, auto& c) { return VerifyCertSignedBytes(certSignedBytes(p), c); }},
      {"VerifyCertSignedBytes with path",
       [&](auto& p, auto& c) { return VerifyCertSignedBytes(certSignedBytes(p), c, Path::Account); }},
      {"VerifySignedBytesWithCertificate",
       [&](auto& p, auto& c) {
         return VerifySignedBytesWithCertificate(SignBytes(data, p.key_pair().private_key()), p.certificate(),
                                                 c);
       }},
      {"ExplainCertificate", [](auto& p, auto& c) { return ExplainCertificate(&p.certificate(), c); }},
      {"IsValidReputationTokenSigner certificate",
       [](auto& p, auto& c) { return IsValidReputationTokenSigner(p.certificate(), c); }},
      {"IsValidReputationTokenSigner pair",
       [](auto& p, auto& c) { return IsValidReputationTokenSigner(p, c); }},
      {"IsValidEnclaveRead certificate",
       [&](auto& p, auto& c) { return IsValidEnclaveRead(p.certificate(), domain, c); }},
      {"IsValidEnclaveRead pair", [&](auto& p, auto& c) { return IsValidEnclaveRead(p, domain, c); }},
      {"IsValidEmailerRead certificate",
       [&](auto& p, auto& c) { return IsValidEmailerRead(p.certificate(), domain, c); }},
      {"IsValidEmailerRead pair", [&](auto& p, auto& c) { return IsValidEmailerRead(p, domain, c); }},
      {"IsValidDomainAccounts pair", [&](auto& p, auto& c) { return IsValidDomainAccounts(p, domain, c); }},
      {"IsValidAccountCertificate certificate",
       [&](auto& p, auto& c) { return IsValidAccountCertificate(p.certificate(), user, c); }},
      {"IsValidAccountCertificate pair",
       [&](auto& p, auto& c) { return IsValidAccountCertificate(p, user, c); }},
      {"IsValidMobileTunnelReceiver certificate",
       [&](auto& p, auto& c) { return IsValidMobileTunnelReceiver(p.certificate(), user, c); }},
      {"IsValidMobileTunnelReceiver pair",
       [&](auto& p, auto& c) { return IsValidMobileTunnelReceiver(p, user, c); }},
      {"IsValidMobileApiAccess certificate",
       [&](auto& p, auto& c) { return IsValidMobileApiAccess(p.certificate(), user, c); }},
      {"IsValidMobileApiAccess pair", [&](auto& p, auto& c) { return IsValidMobileApiAccess(p, user, c); }},
      {"IsValidMobileAsymKeyWrap certificate",
       [&](auto& p, auto& c) { return IsValidMobileAsymKeyWrap(p.certificate(), user, app, c); }},
      {"IsValidMobileAsymKeyWrap pair",
       [&](auto& p, auto& c) { return IsValidMobileAsymKeyWrap(p, user, app, c); }},
      {"IsValidClientApiAccess certificate",
       [&](auto& p, auto& c) { return IsValidClientApiAccess(p.certificate(), user, app, c); }},
      {"IsValidClientApiAccess pair",
       [&](auto& p, auto& c) { return IsValidClientApiAccess(p, user, app, c); }},
      {"IsValidClientDataSign certificate",
       [&](auto& p, auto& c) { return IsValidClientDataSign(p.certificate(), user, app, c); }},
      {"IsValidClientDataSign pair",
       [&](auto& p, auto& c) { return IsValidClientDataSign(p, user, app, c); }},
      {"IsValidClientMessageRead certificate",
       [&](auto& p, auto& c) { return IsValidClientMessageRead(p.certificate(), user, app, c); }},
      {"IsValidClientMessageRead pair",
       [&](auto& p, auto& c) { return IsValidClientMessageRead(p, user, app, c); }},
      {"IsValidClientMessageSign certificate",
       [&](auto& p, auto& c) { return IsValidClientMessageSign(p.certificate(), user, app, c); }},
      {"IsValidClientMessageSign pair",
       [&](auto& p, auto& c) { return IsValidClientMessageSign(p, user, app, c); }},
  };

  // The leaf is fresh and never validated whole, so no cached certificate can end a walk early.
  const auto leaf = Issue(chain_.account, Role::ClientApp::App, Type::App, app);
  // Takes the leaf's statement out of its TypedData wrapper. A case can then wrap the genuine
  // bytes again under a wrong tag, leaving the tag as the only thing wrong.
  auto statementBytes = [&] {
    return Proto::CreateFromByteString<Proto::TypedData>(leaf.certificate().certificate_data()).data_bytes();
  };
  // Builds the outer wrapper by hand, so tag and content can be combined in ways that the normal
  // creation functions would not produce.
  auto typedData = [](Proto::DataType tag, const std::string& bytes) {
    Proto::TypedData typed;
    typed.set_data_type(tag);
    typed.set_data_bytes(bytes);
    return Proto::ProtoBase::GetByteString(typed);
  };
  // Points at the data of the issuer's certificate, which is embedded in the leaf's certifying
  // signature. Writing there leaves the leaf's own data readable, so the error appears one step up
  // the chain.
  auto issuerData = [](Proto::CertifiedKeyPair& pair) {
    return pair.mutable_certificate()
        ->mutable_certifying_sig()
        ->mutable_sig_certificate()
        ->mutable_certificate_data();
  };
  // Bytes that cannot be decoded raise ParseError; content that decodes but has the wrong type
  // raises ApplicationError. Empty data belongs to the second kind, because zero bytes are a valid
  // encoding of a protobuf message without required fields: decoding succeeds and the missing type
  // is what fails.
  const struct {
    const char* name;
    std::function<void(Proto::CertifiedKeyPair&)> breakIt;
    std::string raised;
  } cases[] = {
      {"statement tagged as a certified key pair",
       [&](auto& p) {
         // The statement inside is the leaf's real one, so a reader that ignored the tag would
         // decode it without trouble.
         p.mutable_certificate()->set_certificate_data(
             typedData(Proto::DATA_TYPE_CERTIFIED_KEY_PAIR, statementBytes()));
       },
       "ApplicationError"},
      {"empty certificate data", [](auto& p) { p.mutable_certificate()->clear_certificate_data(); },
       "ApplicationError"},
      {"certificate data that is no encoding",
       [](auto& p) { p.mutable_certificate()->set_certificate_data("\xFF\xFF"); }, "ParseError"},
      {"statement that is no encoding",
       [&](auto& p) {
         // The outer wrapper is well formed and carries the right tag, so the error can only come
         // from decoding the statement inside it.
         p.mutable_certificate()->set_certificate_data(
             typedData(Proto::DATA_TYPE_CERTIFIED_PUBLIC_KEY, "\x0A\xFF"));
       },
       "ParseError"},
      {"issuer's statement tagged as a key",
       [&](auto& p) {
         *issuerData(p) = typedData(
             Proto::DATA_TYPE_CRYPTO_KEY,
             Proto::CreateFromByteString<Proto::TypedData>(account().certificate_data()).data_bytes());
       },
       "ApplicationError"},
      {"issuer's certificate data that is no encoding", [&](auto& p) { *issuerData(p) = "\x0A"; },
       "ParseError"},
      {"certifying signature of an unknown type",
       [](auto& p) {
         // Only the type of the signature changes. The certificate data stays readable, so the
         // error comes from examining the signature.
         p.mutable_certificate()->mutable_certifying_sig()->mutable_hash_sig()->mutable_sig()->set_sig_type(
             static_cast<Proto::SigType>(2));
       },
       "ApplicationError"},
  };
  // Turns each possible result into text, so that one comparison covers them all. The two expected
  // exception types are caught before std::exception; another type is reported with its message
  // and does not end the test, and a false answer shows its error text.
  auto outcome = [](const Form& form, const Proto::CertifiedKeyPair& pair) -> std::string {
    CertContext context;
    try {
      return form(pair, context) ? "true" : "false: " + context.Error;
    } catch (const ParseError&) {
      return "ParseError";
    } catch (const ApplicationError&) {
      return "ApplicationError";
    } catch (const std::exception& error) {
      return std::string("another error: ") + error.what();
    }
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so the damage of one case does not add to that of the next.
    auto broken = leaf;
    c.breakIt(broken);
    for (const auto& [formName, form] : forms) {
      EXPECT_EQ(outcome(form, broken), c.raised) << c.name << ", " << formName;
    }
  }
}

TEST_F(CertificateVerificationTest, IssuedPairsAndSelfSignedPairs) {
  // The public key is left unset on purpose: issuing generates the key pair and writes the public
  // key into this object, which the first expectation below checks.
  Proto::CertifiedPublicKey statement;
  statement.set_key_role(std::string(Role::ClientApp::App));
  statement.set_subject_type(std::string(Type::App));
  statement.set_subject_name("desktop");
  *statement.mutable_not_before() = Proto::ToTimestamp(Proto::Now() - 1h);
  *statement.mutable_not_after() = Proto::ToTimestamp(Proto::Now() + 1h);
  const auto issued =
      GetRandomCertifiedKeyPair(chain_.account.key_pair().private_key(), account(), statement, true);
  EXPECT_TRUE(Proto::ProtoBase::Equals(statement.public_key(), issued.key_pair().public_key()));
  // The last argument of the issuing call was true, which here yields a hybrid key. The pair made
  // by Issue further down is expected to be a plain ECC one.
  EXPECT_EQ(issued.key_pair().public_key().key_algo(), Proto::KEY_ALGO_HYBRID_EC_ML_KEM);
  EXPECT_TRUE(VerifyCertificateHashSigWithTrustedPubKey(issued.certificate(),
                                                        chain_.account.key_pair().public_key()));

  const Proto::Instant end = Proto::Now() + 24h;
  const auto withTexts = Issue(chain_.account, Role::ClientApp::App, Type::App, "desktop", end);
  const auto issuedStatement = Proto::Records::Certificate::AsCertifiedPublicKey(withTexts.certificate());
  // Exact equality means that converting the end to a timestamp and back must lose no precision.
  EXPECT_EQ(Proto::ToInstant(issuedStatement.not_after()), end);
  // The start lies at least ten minutes in the past. Now() is read again after issuing, so a start
  // of exactly ten minutes before the issue also meets this bound.
  EXPECT_LE(Proto::ToInstant(issuedStatement.not_before()), Proto::Now() - 10min);
  EXPECT_EQ(withTexts.key_pair().public_key().key_algo(), Proto::KEY_ALGO_ECC);

  // A self-signed certificate has no end and counts as the root of its chain whatever its role.
  // That describes its structure only: it verifies with its own key, which is not the root of
  // trust.
  const auto self = GetRandomSelfSignedKeyPair("any");
  EXPECT_TRUE(Proto::Records::Certificate::IsRootOfChain(self.certificate()));
  EXPECT_FALSE(Proto::Records::Certificate::AsCertifiedPublicKey(self.certificate()).has_not_after());
  EXPECT_TRUE(VerifyCertificateHashSigWithTrustedPubKey(self.certificate(), self.key_pair().public_key()));
}

TEST_F(CertificateVerificationTest, SigningRequests) {
  const auto pair = GetRandomAsymCryptoKeyPair(false);
  // One fixed instant serves both for the requested ends and for the verification, so the time
  // limits do not shift while the test runs.
  const Proto::Instant now = Proto::Now();
  auto request = [&](Proto::Instant end) {
    return CreateCertificateSigningRequest(pair, Role::SharedKeyName::Account, "alice@example.org",
                                           Type::User, end);
  };
  struct Case {
    const char* name;
    Proto::CertificateSigningRequest request;
    bool valid;
    std::string error;
  };
  // The statement is unpacked, changed in one letter and packed again while the old self-signature
  // stays. The expected error names the signature, so the changed name must not be what is
  // reported.
  auto tampered = request(now + 24h);
  auto statement = Proto::Records::CertificateTypedData::AsCertifiedPublicKey(
      Proto::CreateFromByteString<Proto::TypedData>(tampered.certificate_data()));
  statement.set_subject_name("alicE@example.org");
  tampered.set_certificate_data(
      Proto::ProtoBase::GetByteString(Proto::Records::TypedData::Create(statement)));
  // The trailing underscore is needed because unsigned is a C++ keyword.
  auto unsigned_ = request(now + 24h);
  unsigned_.clear_self_signing_sig();

  // The ends are counted from now: 30 seconds is too short. The two long cases lie five minutes
  // below a whole number of days, so 7306 days means 7305 days, 23 hours and 55 minutes from now
  // and passes, while one day more is refused.
  const std::vector<Case> cases = {
      {"one day", request(now + 24h), true, ""},
      {"thirty seconds", request(now + 30s), false, "within a minute"},
      {"7306 days", request(now - 5min + std::chrono::days(7306)), true, ""},
      {"7307 days", request(now - 5min + std::chrono::days(7307)), false, "longer than 7306 days"},
      {"changed statement", tampered, false, "not signed with the key it names"},
      {"no signature", unsigned_, false, "not signed with the key it names"},
  };
  for (const auto& c : cases) {
    Proto::CertifiedPublicKey out;
    std::string error = "stale";
    EXPECT_EQ(VerifyCertificateSigningRequest(c.request, out, error, Role::SharedKeyName::Account,
                                              "alice@example.org", Type::User, now),
              c.valid)
        << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  Proto::CertifiedPublicKey out;
  std::string error;
  const auto good = request(now + 24h);
  // The request itself is good, so it fails only because another role is required. The unset name
  // and type ask for nothing.
  EXPECT_FALSE(
      VerifyCertificateSigningRequest(good, out, error, Role::SharedKeyName::DomainAccounts, {}, {}, now));
  EXPECT_EQ(error, "The requested key role is \"account\", but \"domain-accounts\" is required.");
  // An empty subject type is a requirement that the user type does not meet, while the unset one
  // in the next call accepts it.
  EXPECT_FALSE(VerifyCertificateSigningRequest(good, out, error, {}, {}, "", now));
  EXPECT_TRUE(VerifyCertificateSigningRequest(good, out, error, {}, {}, {}, now));
  // The two refusals before used the same string, so this shows that success clears their message.
  EXPECT_TRUE(error.empty());
  // Pins the first bytes of the encoded data, so a change in how the wrapper is encoded fails here
  // even when creation and verification still agree with each other. The explicit length sets how
  // many bytes are compared.
  EXPECT_EQ(good.certificate_data().substr(0, 3), std::string("\x08\x01\x12", 3));
}

TEST_F(CertificateVerificationTest, LoadingFromFiles) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("certificate-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // An existing folder is accepted and the streams below truncate existing files, so remains of an
  // aborted run do not disturb this one.
  std::filesystem::create_directories(folder);
  const std::string keyPath = folder / "key.bin";
  const std::string certificatePath = folder / "certificate.txt";
  const std::string blankPath = folder / "blank.txt";
  {
    const auto record = PasswordEncryptCryptoKeyPair(chain_.account.key_pair(), "pw");
    // Each stream is a temporary that is closed at the end of its statement, so the content is in
    // the file before it is loaded. The key record is stored as raw bytes, the certificate as
    // Base64 text.
    std::ofstream(keyPath, std::ios::binary) << Proto::ProtoBase::GetByteString(record);
    std::ofstream(certificatePath) << Proto::ProtoBase::GetBase64String(account());
    std::ofstream(blankPath) << "  \n";
  }
  CertContext context;
  const auto loaded = LoadAndVerifyCertifiedKeyPair(keyPath, "pw", certificatePath, context);
  EXPECT_TRUE(Proto::ProtoBase::Equals(loaded, chain_.account));
  // A file holding only white space counts as no certificate. The plain loading form reports this
  // as an empty result, while the verifying forms below raise an error, since they have nothing to
  // verify.
  EXPECT_FALSE(LoadCertifiedKeyPair(keyPath, "pw", blankPath).has_value());
  EXPECT_THROW(LoadAndVerifyCertificate(blankPath, context), ApplicationError);
  EXPECT_THROW(LoadAndVerifyCertifiedKeyPair(keyPath, "pw", blankPath, context), ApplicationError);
  EXPECT_TRUE(Proto::ProtoBase::Equals(LoadAndVerifyCertificate(certificatePath, context), account()));
  // The certificate file is good in both remaining calls, so the exception type tells a wrong
  // password from a key file that cannot be opened.
  EXPECT_THROW(LoadCertifiedKeyPair(keyPath, "wrong", certificatePath), CryptographicError);
  EXPECT_THROW(LoadCertifiedKeyPair((folder / "missing").string(), "pw", certificatePath),
               std::runtime_error);
  // A failed EXPECT does not leave the test, so the folder is removed in that case too.
  std::filesystem::remove_all(folder);
}

TEST_F(CertificateVerificationTest, PasswordEncryptedCertifiedPair) {
  auto record = PasswordEncryptCertifiedKeyPair(chain_.account, "secret");
  EXPECT_TRUE(Proto::ProtoBase::Equals(PasswordDecryptCertifiedKeyPair(record, "secret"), chain_.account));
  // The password is right, but the record holds a key pair without a certificate. The error is
  // therefore an ApplicationError about the content and not the CryptographicError of a wrong
  // password.
  auto keyOnly = PasswordEncryptCryptoKeyPair(chain_.account.key_pair(), "secret");
  EXPECT_THROW(PasswordDecryptCertifiedKeyPair(keyOnly, "secret"), ApplicationError);
}

// The domain is trimmed and put in lower case, and exactly one '@' is required. Nothing after the
// '@' gives an empty string, which is a value and differs from having no domain.
TEST(GetDomainTest, PartAfterTheOneAtSign) {
  EXPECT_EQ(GetDomain("alice@  Example.ORG "), "example.org");
  EXPECT_FALSE(GetDomain("alice").has_value());
  EXPECT_FALSE(GetDomain("a@b@c").has_value());
  EXPECT_EQ(GetDomain("alice@"), "");
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
