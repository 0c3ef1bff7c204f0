/*
 * Exercises the envelope helpers from both ends. A message is encrypted to a fresh recipient key,
 * signed by an account key from a test chain, then taken apart layer by layer: signature,
 * encrypted record, typed data, message. Two further cases pin what the helpers do with data
 * types: the reader ignores the declared one, and the writer refuses a type that has none.
 */
#include "platform/MessagingEnvelopes.h"

#include <gtest/gtest.h>

#include "common/crypto/CertificateVerification.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Vorkel::Proto::Messaging::Message;

TEST(MessagingEnvelopesTest, EnvelopeIsSignedAndOpensToTheMessage) {
  Testing::AccountChain chain;
  Message message;
  message.set_app_name("mail");
  message.set_encrypted_body("body");
  // The key pair decides the schema written into the record: false gives ECIES on P-256, true the
  // P-256 and ML-KEM-768 hybrid.
  for (bool hybrid : {false, true}) {
    const auto recipient = GetRandomAsymCryptoKeyPair(hybrid);
    const auto envelope = GetEnvelopeFromMessage(message, recipient.public_key(), chain.account);
    EXPECT_TRUE(envelope.session_id().empty());
    Certificate::CertContext context;
    EXPECT_TRUE(VerifyCertSignedBytes(envelope.secure_data(), context)) << context.Error;
    // The signed bytes are an encoded AsymEncryptedBytes, so the same bytes go straight into
    // DecryptEnvelopeAsMessage below.
    const auto record =
        Proto::CreateFromByteString<Proto::AsymEncryptedBytes>(envelope.secure_data().bytes());
    EXPECT_EQ(record.encryption_schema(), hybrid ? Proto::ENCRYPTION_SCHEMA_HYBRID_EC_P256_ML_KEM768
                                                 : Proto::ENCRYPTION_SCHEMA_IES_EC_P256);
    const auto typed = Proto::Create<Proto::TypedData>(DecryptAsym(record, recipient.private_key()));
    EXPECT_EQ(typed.data_type(), Proto::DATA_TYPE_MESSAGE);
    const auto opened = DecryptEnvelopeAsMessage(envelope.secure_data().bytes(), recipient.private_key());
    EXPECT_TRUE(Proto::ProtoBase::Equals(opened, message));
  }
}

TEST(MessagingEnvelopesTest, AnyDataTypeIsReadAsAMessage) {
  const auto recipient = GetRandomAsymCryptoKeyPair(false);
  Message inner;
  inner.set_app_name("x");
  Proto::TypedData typed;
  // The tag disagrees with the payload on purpose: a reader that checked it would not get the app
  // name back.
  typed.set_data_type(Proto::DATA_TYPE_CRYPTO_HASH);
  typed.set_data_bytes(Proto::ProtoBase::GetByteString(inner));
  const auto record = EncryptAsym(Proto::ProtoBase::GetByteArray(typed), recipient.public_key());
  const auto opened =
      DecryptEnvelopeAsMessage(Proto::ProtoBase::GetByteString(record), recipient.private_key());
  EXPECT_EQ(opened.app_name(), "x");
}

TEST(MessagingEnvelopesTest, TypesWithoutDataTypeFailBeforeEncrypting) {
  Testing::AccountChain chain;
  EXPECT_THROW(GetEnvelopeFromMessage(Proto::Certificate(), GetRandomAsymCryptoKeyPair(false).public_key(),
                                      chain.account),
               NotImplementedError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
