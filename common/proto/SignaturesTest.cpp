/*
 * Pins down the exact bytes and readable text of the signature records, and checks that a round
 * trip through bytes or Base64 keeps them. One sample signature, whose content is itself an
 * encoded EC-DSA record, serves the tests that need one. The layout tests compare hexadecimal
 * bytes, where 0A opens field 1 and 12 opens field 2, so a renumbered field fails here.
 */
#include "common/proto/Signatures.h"

#include <gtest/gtest.h>

#include "common/proto/Keys.h"
#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Hex;

CryptoSig SampleSig() {
  CryptoSig sig;
  sig.set_sig_type(SIG_TYPE_EC_DSA);
  // The literal is the encoding of r = 01 and s = 02, as the next test shows. It is read up to its
  // first zero byte, so a sample with 00 inside would need an explicit length.
  sig.set_sig_bytes("\x0A\x01\x01\x12\x01\x02");
  return sig;
}

TEST(SignatureRecordsTest, CanonicalEcDsaLayout) {
  SigEcDsa sig;
  sig.set_r(std::string(1, '\x01'));
  sig.set_s(std::string(1, '\x02'));
  EXPECT_EQ(ProtoBase::GetByteArray(sig), Hex("0A 01 01 12 01 02"));
  EXPECT_TRUE(ProtoBase::GetByteArray(SigEcDsa()).empty());
  EXPECT_TRUE(ProtoBase::Equals(Create<SigEcDsa>(Bytes{}), SigEcDsa()));
}

TEST(SignatureRecordsTest, HybridHoldsBothHalvesWhenGiven) {
  // Both halves are given but empty, so each tag is written with length 00. An absent half writes
  // nothing, which keeps the two cases apart.
  EXPECT_EQ(ProtoBase::GetByteArray(Records::SigHybridEcDsaMlDsa::CreateWith(SigEcDsa(), SigMlDsa())),
            Hex("0A 00 12 00"));
  EXPECT_TRUE(
      ProtoBase::GetByteArray(Records::SigHybridEcDsaMlDsa::CreateWith(std::nullopt, std::nullopt)).empty());
}

TEST(SignatureRecordsTest, CryptoSigFromBase64) {
  // Blank text means no record, while a character outside the Base64 alphabet, such as the
  // asterisk below, is an error.
  EXPECT_FALSE(Records::CryptoSig::Create("  \t").has_value());
  const auto parsed = Records::CryptoSig::Create(ProtoBase::GetBase64String(SampleSig()));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*parsed, SampleSig()));
  EXPECT_THROW(Records::CryptoSig::Create("not*base64"), FormatError);
}

TEST(SignatureRecordsTest, HashSigKeepsTheExactHashEncoding) {
  CryptoHash hash;
  hash.set_hash_algo(HASH_ALGO_SHA3X512);
  hash.set_hash_bytes(std::string(64, '\x11'));
  const auto hashSig = Records::HashSig::CreateWith(hash, SampleSig());
  const auto parsed = Create<HashSig>(ProtoBase::GetByteArray(hashSig));
  EXPECT_EQ(parsed.crypto_hash_bytes(), ProtoBase::GetByteString(hash));
  // The 64 hash bytes plus five for the tags, the length and the algorithm number.
  EXPECT_EQ(parsed.crypto_hash_bytes().size(), 69u);
  EXPECT_TRUE(ProtoBase::Equals(parsed.sig(), SampleSig()));
  EXPECT_FALSE(Records::HashSig::CreateWith(hash, std::nullopt).has_sig());
}

TEST(SignatureRecordsTest, SignedBytesWritesSignatureBeforeData) {
  SignedBytes signedBytes;
  signedBytes.set_bytes("d");
  *signedBytes.mutable_sig() = Records::HashSig::CreateWith(CryptoHash(), std::nullopt);
  // The default hash encodes to no bytes, so one byte is put in here. The inner record is then 0A
  // 01 68, three bytes long, and comes out first as field 1 although the data was set before it.
  signedBytes.mutable_sig()->set_crypto_hash_bytes("h");
  EXPECT_EQ(ProtoBase::GetByteArray(signedBytes), Hex("0A 03 0A 01 68 12 01 64"));
}

TEST(SignatureRecordsTest, ExplainDescribesHashAndSignature) {
  CryptoHash hash;
  hash.set_hash_algo(HASH_ALGO_SHA256);
  hash.set_hash_bytes(std::string(32, 'a'));
  const std::string withSig = Records::HashSig::Explain(Records::HashSig::CreateWith(hash, SampleSig()));
  EXPECT_NE(withSig.find(Records::CryptoHash::Explain(hash)), std::string::npos);
  EXPECT_NE(withSig.find(Records::CryptoSig::Explain(SampleSig())), std::string::npos);
  const std::string withoutSig = Records::HashSig::Explain(Records::HashSig::CreateWith(hash, std::nullopt));
  EXPECT_NE(withoutSig.find(Records::CryptoHash::Explain(hash)), std::string::npos);
  EXPECT_EQ(withoutSig.find(Records::CryptoSig::Explain(SampleSig())), std::string::npos);

  HashSig broken;
  // FF FF is an unfinished field tag, since the high bit of each byte asks for another one, so the
  // hash cannot be decoded.
  broken.set_crypto_hash_bytes("\xFF\xFF");
  EXPECT_THROW(Records::HashSig::Explain(broken), ParseError);
  EXPECT_NE(Records::HashSig::Explain(HashSig()).find(Records::CryptoHash::Explain(CryptoHash())),
            std::string::npos);
}

// Each description ends with its last value followed by the closing text it shares with the others.
TEST(SignatureRecordsTest, DescriptionsShareOneClosingText) {
  const auto hashSig = Records::HashSig::CreateWith(CryptoHash(), SampleSig());
  const struct {
    std::string description;
    std::string lastValue;
  } cases[] = {
      {Records::CryptoSig::Explain(SampleSig()), std::to_string(SampleSig().sig_bytes().size())},
      {Records::HashSig::Explain(hashSig), Records::CryptoSig::Explain(SampleSig())},
      {Records::CryptoKey::Explain(Records::CryptoKey::CreateAes(Bytes(32, 0))), "KEY_ALGO_AES"},
  };
  // The HashSig text ends with the whole CryptoSig text, which has its own closing, so the closing
  // stands there twice in a row.
  for (const auto& [description, lastValue] : cases) {
    EXPECT_TRUE(description.ends_with(lastValue + std::string(Records::CryptoKey::kExplainClosing)))
        << description;
  }
}

TEST(SignatureRecordsTest, NoSignatureRecordHasADataType) {
  // TypedData::Create asks for the data type before it encodes anything, so even empty records
  // fail.
  EXPECT_THROW(Records::TypedData::Create(CryptoSig()), NotImplementedError);
  EXPECT_THROW(Records::TypedData::Create(HashSig()), NotImplementedError);
  EXPECT_THROW(Records::TypedData::Create(SignedBytes()), NotImplementedError);
  EXPECT_THROW(Records::TypedData::Create(SigEcDsa()), NotImplementedError);
}

}  // namespace
}  // namespace Vorkel::Common::Proto
