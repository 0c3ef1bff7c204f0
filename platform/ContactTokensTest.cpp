/*
 * Builds signed contact tokens from a test certificate chain and checks the text that validation
 * gives for them. The fixture issues a platform authority and, under it, the reputation-token
 * signer; its helper makes a contact token from alice to bob. The tests then vary the signer, the
 * expected values or the token key.
 */
#include "platform/ContactTokens.h"

#include <gtest/gtest.h>

#include "common/crypto/CertifiedSigning.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"
#include "platform_proto/messaging/CertifiedRecipient.pb.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Issue;
using Vorkel::Proto::Messaging::CERTIFIED_RECIPIENT_TYPE_COMPLAIN;
using Vorkel::Proto::Messaging::CERTIFIED_RECIPIENT_TYPE_CONTACT;
using Vorkel::Proto::Messaging::CertifiedRecipient;
using Vorkel::Proto::Messaging::CertifiedRecipientToken;
namespace Role = Proto::Const::KeyRole;
namespace Type = Proto::Const::SubjectType;

class ContactTokensTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  Proto::CertifiedKeyPair platformCa_ =
      Issue(chain_.root, Role::CA::PlatformCa, Type::CertificateAuthority, "Platform");
  // Depends on platformCa_, which depends on chain_; members initialise in declaration order, so
  // the three have to stay in this sequence.
  Proto::CertifiedKeyPair signer_ =
      Issue(platformCa_, Role::ReputationToken::Signer, Type::Domain, "rep.example.org");

  // The key is set first because the recipient is encrypted with it; the record is signed last,
  // over the already encrypted recipient.
  CertifiedRecipientToken Token(const Proto::CertifiedKeyPair& signer) const {
    CertifiedRecipientToken token;
    *token.mutable_token_key() = GetRandomSymKey();
    CertifiedRecipient recipient;
    recipient.set_certificate_type(CERTIFIED_RECIPIENT_TYPE_CONTACT);
    recipient.set_sender("alice@example.org");
    *recipient.mutable_encrypted_recipient() =
        SymEncrypt(Proto::Records::StringObject::CreateWithString("bob@example.org"), token.token_key());
    *token.mutable_certified_recipient() = SignCertified(recipient, signer);
    return token;
  }
};

TEST_F(ContactTokensTest, ValidTokenAndEachMismatch) {
  const auto token = Token(signer_);
  // Signed by an account key, whose role path is not the one required for contact tokens.
  const auto wrongSigner = Token(chain_.account);
  struct Case {
    const char* name;
    // Points at the locals above, which have to outlive the table; null stands for no token.
    const CertifiedRecipientToken* token;
    Vorkel::Proto::Messaging::CertifiedRecipientType type;
    std::string sender;
    std::string recipient;
    // Empty when the token is to be accepted; otherwise a part of the reason.
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"valid", &token, CERTIFIED_RECIPIENT_TYPE_CONTACT, "alice@example.org", "bob@example.org", ""},
      {"no token", nullptr, CERTIFIED_RECIPIENT_TYPE_CONTACT, "a", "b", "There is no contact token."},
      {"signer of another path", &wrongSigner, CERTIFIED_RECIPIENT_TYPE_CONTACT, "alice@example.org",
       "bob@example.org", "not signed by a reputation-token signer"},
      {"type", &token, CERTIFIED_RECIPIENT_TYPE_COMPLAIN, "alice@example.org", "bob@example.org",
       "The contact token is of type \"CERTIFIED_RECIPIENT_TYPE_CONTACT\", but "
       "\"CERTIFIED_RECIPIENT_TYPE_COMPLAIN\" is required."},
      {"sender", &token, CERTIFIED_RECIPIENT_TYPE_CONTACT, "carol@example.org", "bob@example.org",
       "The contact token is for the sender \"alice@example.org\""},
      {"recipient letter case", &token, CERTIFIED_RECIPIENT_TYPE_CONTACT, "alice@example.org",
       "Bob@example.org", "The contact token is for the recipient \"bob@example.org\""},
  };
  for (const auto& c : cases) {
    const std::string result = ValidateContactToken(c.token, c.type, c.sender, c.recipient);
    // Acceptance needs its own branch: a search for empty text succeeds in any string, so a
    // refusal would pass unnoticed.
    if (c.expected.empty()) {
      EXPECT_EQ(result, "") << c.name;
    } else {
      EXPECT_NE(result.find(c.expected), std::string::npos) << c.name << ": " << result;
    }
  }
}

TEST_F(ContactTokensTest, WrongTokenKeyRaises) {
  // Replacing the key leaves the signed record as it was, so the signature, type and sender checks
  // still pass and the error comes from decrypting the recipient.
  auto token = Token(signer_);
  *token.mutable_token_key() = GetRandomSymKey();
  EXPECT_THROW(
      ValidateContactToken(&token, CERTIFIED_RECIPIENT_TYPE_CONTACT, "alice@example.org", "bob@example.org"),
      CryptographicError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
