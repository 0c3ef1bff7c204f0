/*
 * Takes records through encryption, signing, verification and decryption, and keeps two kinds of
 * failure apart: a signature or signer that does not verify returns false, while a verified record
 * that does not decrypt throws.
 */
#include "common/crypto/SignedSymmetricEncryption.h"

#include <gtest/gtest.h>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/testdata/roots/TestHierarchy.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

class SignedSymmetricEncryptionTest : public ::testing::Test {
 protected:
  Testing::AccountChain chain_;
  // The fixture is built anew for each test, so no test shares its key with another.
  const Proto::CryptoKey key_ = GetRandomSymKey();
  const Bytes data_ = {'s', 'e', 'c', 'r', 'e', 't'};
  const Bytes ad_ = {'a', 'd'};
};

TEST_F(SignedSymmetricEncryptionTest, RoundTrip) {
  const auto record = SymEncryptThenSign(data_, ad_, key_, chain_.account);
  std::optional<Bytes> data;
  std::string error = "stale";
  ASSERT_TRUE(SymDecryptAndVerifySig(record, ad_, key_, data, error)) << error;
  EXPECT_EQ(data, data_);
  EXPECT_TRUE(error.empty());
}

TEST_F(SignedSymmetricEncryptionTest, ChangedCiphertextFailsTheSignature) {
  auto record = SymEncryptThenSign(data_, ad_, key_, chain_.account);
  // One flipped bit in the container. The signature is checked first, so the answer is false and
  // not a CryptographicError.
  record.mutable_bytes()->back() ^= 1;
  // Starts with a value, to show that a refusal clears it.
  std::optional<Bytes> data = Bytes{1};
  std::string error;
  EXPECT_FALSE(SymDecryptAndVerifySig(record, ad_, key_, data, error));
  EXPECT_FALSE(data.has_value());
  EXPECT_NE(error.find("The signature does not verify with the signer's key."), std::string::npos) << error;
}

TEST_F(SignedSymmetricEncryptionTest, UntrustedSignerIsRefused) {
  // The signature itself matches this key; what fails is the trust in a signer that only certifies
  // itself.
  const auto stranger = GetRandomSelfSignedKeyPair(Proto::Const::KeyRole::CA::Root);
  const auto record = SymEncryptThenSign(data_, ad_, key_, stranger);
  std::optional<Bytes> data;
  std::string error;
  EXPECT_FALSE(SymDecryptAndVerifySig(record, ad_, key_, data, error));
  EXPECT_FALSE(data.has_value());
}

TEST_F(SignedSymmetricEncryptionTest, WrongKeyOrAssociatedDataRaises) {
  const auto record = SymEncryptThenSign(data_, ad_, key_, chain_.account);
  std::optional<Bytes> data;
  std::string error;
  // The record is unchanged in both calls, so each passes the signature check and fails only in
  // the decryption.
  EXPECT_THROW(SymDecryptAndVerifySig(record, ad_, GetRandomSymKey(), data, error), CryptographicError);
  EXPECT_THROW(SymDecryptAndVerifySig(record, Bytes{'x'}, key_, data, error), CryptographicError);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
