/*
 * Exercises the certificate records on made-up keys: the stored byte layout, validity windows,
 * chain structure, type tags and loading by role. KeyOfType and SignedBy supply the input, and no
 * real key or signature is needed because the code under test does not verify any. Tests that
 * depend on the clock bracket the call between two readings; the others use fixed dates.
 */
#include "common/proto/Certificates.h"

#include <gtest/gtest.h>

#include "common/proto/TestHex.h"

namespace Vorkel::Common::Proto {
namespace {

using namespace std::chrono;
using Testing::Hex;

// The fill character makes keys distinguishable; the 65 bytes are filler and not a point on a
// curve.
CryptoKey KeyOfType(KeyType type, char fill = 'k') {
  return Records::CryptoKey::CreateWith(Bytes(65, static_cast<uint8_t>(fill)), KEY_ALGO_ECC, type);
}

Instant At(year_month_day date, hours hour = hours(12)) { return Instant(sys_days(date) + hour); }

// Attaches a signature with an empty value, enough for tests of structure. Passing no issuer gives
// a self-signature, and nesting calls builds a chain from the top down.
Certificate SignedBy(const CertifiedPublicKey& statement, std::optional<Certificate> issuer) {
  auto certificate = Records::Certificate::Create(statement);
  CryptoHash hash;
  hash.set_hash_algo(HASH_ALGO_SHA3X512);
  const HashSig hashSig = Records::HashSig::CreateWith(hash, CryptoSig());
  *certificate.mutable_certifying_sig() = Records::CertifiedSig::Create(hashSig, issuer);
  return certificate;
}

TEST(CertificateRecordsTest, CertificateDataIsTypedStatement) {
  const auto statement =
      Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC), "role", "name", "type");
  const auto certificate = Records::Certificate::Create(statement);
  const Bytes data(certificate.certificate_data().begin(), certificate.certificate_data().end());
  ASSERT_GE(data.size(), 4u);
  // In protobuf encoding, 08 01 is field 1 with the value 1, the type tag, and 12 opens field 2,
  // the length-prefixed statement. The size assertion above keeps the iterator range inside the
  // data.
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), Hex("08 01 12"));
  EXPECT_TRUE(ProtoBase::Equals(Records::Certificate::AsCertifiedPublicKey(certificate), statement));
  EXPECT_TRUE(ProtoBase::Equals(Records::Certificate::PublicKey(certificate), KeyOfType(KEY_TYPE_PUBLIC)));
  EXPECT_FALSE(certificate.has_certifying_sig());
}

TEST(CertificateRecordsTest, OnlyPublicKeysAreCertified) {
  for (KeyType type : {KEY_TYPE_PRIVATE, KEY_TYPE_SYMMETRIC, KEY_TYPE_UNSPECIFIED}) {
    EXPECT_THROW(Records::CertifiedPublicKey::Create(KeyOfType(type)), ArgumentError);
    EXPECT_THROW(Records::Certificate::Create(KeyOfType(type), "r", "n", "t"), ArgumentError);
    CryptoKeyPair pair;
    *pair.mutable_public_key() = KeyOfType(type);
    // The wrong type is set on the pair's public half, so the refusal must come from the key's own
    // type and not from its place in the pair.
    EXPECT_THROW(Records::CertifiedKeyPair::CreateNonCertified(pair), ArgumentError);
  }
}

TEST(CertificateRecordsTest, DefaultValidityCountsCalendarYearsFromTheStart) {
  struct Case {
    Instant now;
    Instant start;
    Instant end;
  };
  // The first case starts on a leap day and must end on 28 February 2034. The second keeps a time
  // of day other than noon, and the third steps back over a year boundary before counting ten
  // years.
  const std::vector<Case> cases = {
      {At(2024y / March / 1), At(2024y / February / 29), At(2034y / February / 28)},
      {At(2025y / June / 15, hours(3)), At(2025y / June / 14, hours(3)), At(2035y / June / 14, hours(3))},
      {At(2026y / January / 1, hours(0)), At(2025y / December / 31, hours(0)),
       At(2035y / December / 31, hours(0))},
  };
  for (const auto& c : cases) {
    const auto [start, end] = Records::CertifiedPublicKey::DefaultValidity(c.now);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(CertificateRecordsTest, WindowWithEndStartsFiveMinutesAgo) {
  const Instant end = At(2030y / May / 5);
  // The start is computed from a clock reading inside Create, so it must lie between these two
  // readings, each less five minutes. Exact comparison works because Now already has the
  // microsecond precision that the Timestamp round trip keeps.
  const Instant before = Now();
  const auto statement = Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC), "r", "n", "t", end);
  const Instant after = Now();
  const Instant start = ToInstant(statement.not_before());
  EXPECT_GE(start, before - minutes(5));
  EXPECT_LE(start, after - minutes(5));
  EXPECT_EQ(ToInstant(statement.not_after()), end);
  EXPECT_EQ(statement.key_role(), "r");
  EXPECT_EQ(statement.subject_name(), "n");
  EXPECT_EQ(statement.subject_type(), "t");
}

TEST(CertificateRecordsTest, MissingWindowIsNeverInside) {
  CertifiedPublicKey statement;
  EXPECT_EQ(Records::CertifiedPublicKey::NotAfterOrMin(statement), Instant::min());
  EXPECT_EQ(Records::CertifiedPublicKey::NotBeforeOrMax(statement), Instant::max());
  // Hostile timestamps far outside the calendar are clamped, not overflowed.
  statement.mutable_not_after()->set_seconds(INT64_MAX);
  // These seconds times a million do not fit in 64 bits. Each end clamps towards its own sign, so
  // a huge end reads as the latest instant and a hugely negative start as the earliest.
  statement.mutable_not_before()->set_seconds(INT64_MIN);
  EXPECT_EQ(Records::CertifiedPublicKey::NotAfterOrMin(statement), Instant::max());
  EXPECT_EQ(Records::CertifiedPublicKey::NotBeforeOrMax(statement), Instant::min());
}

TEST(CertificateRecordsTest, RootOfChainAndIssuer) {
  const auto statement = Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC));
  const auto unsigned_ = Records::Certificate::Create(statement);
  EXPECT_TRUE(Records::Certificate::IsRootOfChain(unsigned_));
  EXPECT_FALSE(Records::Certificate::IssuerCertificate(unsigned_).has_value());

  // A signature is present here but names no issuer, the second way to be a root besides having no
  // signature at all.
  const auto selfSigned = SignedBy(statement, std::nullopt);
  EXPECT_TRUE(Records::Certificate::IsRootOfChain(selfSigned));

  const auto issued = SignedBy(statement, selfSigned);
  EXPECT_FALSE(Records::Certificate::IsRootOfChain(issued));
  EXPECT_TRUE(ProtoBase::Equals(*Records::Certificate::IssuerCertificate(issued), selfSigned));
}

TEST(CertificateRecordsTest, ExplainNestsTheChainLeafFirst) {
  const auto top =
      Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC, 'a'), "TopRole", "top", "t");
  const auto middle =
      Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC, 'b'), "MidRole", "mid", "t");
  const auto leaf =
      Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC, 'c'), "LeafRole", "leaf", "t");
  // The innermost call makes the self-signed top, which issues the middle, which issues the leaf.
  const auto chain = SignedBy(leaf, SignedBy(middle, SignedBy(top, std::nullopt)));
  const std::string text = Records::Certificate::Explain(chain);
  const auto leafAt = text.find("LeafRole");
  const auto midAt = text.find("MidRole");
  const auto topAt = text.find("TopRole");
  // Checking the last position is enough: npos is the largest value, so the two comparisons below
  // also fail if either of the other roles is missing.
  ASSERT_NE(topAt, std::string::npos);
  EXPECT_LT(leafAt, midAt);
  EXPECT_LT(midAt, topAt);
}

TEST(CertificateRecordsTest, TypedDataTags) {
  const auto statement = Records::CertifiedPublicKey::Create(KeyOfType(KEY_TYPE_PUBLIC));
  EXPECT_EQ(Records::TypedData::Create(statement).data_type(), DATA_TYPE_CERTIFIED_PUBLIC_KEY);
  EXPECT_EQ(Records::TypedData::Create(CertifiedKeyPair()).data_type(), DATA_TYPE_CERTIFIED_KEY_PAIR);
  // These two types have no tag of their own, and wrapping them must fail instead of producing
  // untagged data.
  EXPECT_THROW(Records::TypedData::Create(Certificate()), NotImplementedError);
  EXPECT_THROW(Records::TypedData::Create(CertSignedBytes()), NotImplementedError);

  // Certificate data is itself serialized typed data, so it parses directly as the wrapper.
  const auto typed = Create<TypedData>(AsBytes(Records::Certificate::Create(statement).certificate_data()));
  EXPECT_TRUE(ProtoBase::Equals(Records::CertificateTypedData::AsCertifiedPublicKey(typed), statement));
  try {
    Records::CertificateTypedData::AsCertifiedKeyPair(typed);
    FAIL() << "a statement was read as a key pair";
  } catch (const ApplicationError& error) {
    // The message has to name the tag that was found, so that a mix-up can be diagnosed from the
    // error alone.
    EXPECT_NE(std::string(error.what()).find("DATA_TYPE_CERTIFIED_PUBLIC_KEY"), std::string::npos);
  }
  // An empty certificate holds no bytes, which parse as a wrapper with the default tag; the tag
  // check then refuses it.
  EXPECT_THROW(Records::Certificate::AsCertifiedPublicKey(Certificate()), ApplicationError);
}

TEST(CertificateRecordsTest, NonCertifiedPairCarriesItsOwnKey) {
  CryptoKeyPair pair;
  *pair.mutable_public_key() = KeyOfType(KEY_TYPE_PUBLIC);
  *pair.mutable_private_key() = KeyOfType(KEY_TYPE_PRIVATE);
  // Only the public half goes into the certificate, so the private key type in the pair does not
  // trigger the public-key check.
  const auto certified = Records::CertifiedKeyPair::CreateNonCertified(pair);
  EXPECT_TRUE(ProtoBase::Equals(Records::Certificate::PublicKey(certified.certificate()), pair.public_key()));
  EXPECT_EQ(Records::Certificate::AsCertifiedPublicKey(certified.certificate()).key_role(), "");
}

TEST(CertificateRecordsTest, SignedRecordsWriteSignatureFirst) {
  CertSignedBytes signedBytes;
  signedBytes.set_bytes("d");
  // Touching the field marks it as present, though empty; otherwise its two bytes would not be
  // written.
  signedBytes.mutable_sig();
  // 0A 00 is field 1, the signature, with length 0; 12 01 64 is field 2 with the single byte "d".
  // The order follows the field numbers, not the order of the setters.
  EXPECT_EQ(ProtoBase::GetByteArray(signedBytes), Hex("0A 00 12 01 64"));
  // Blank text means no record at all, whereas empty bytes, two lines down, are a valid record
  // with every field unset.
  EXPECT_FALSE(ProtoBase::CreateFromBase64<CertSignedBytes>(" ").has_value());
  EXPECT_FALSE(CreateFromBase64<CertificateSigningRequest>("").has_value());
  EXPECT_TRUE(ProtoBase::Equals(Create<CertificateSigningRequest>(Bytes{}), CertificateSigningRequest()));
}

TEST(CertificateRecordsTest, AddCertificateFromStringKeysByRole) {
  Records::CertificatesByRole certificates;
  Records::DictionaryStringCertificateExtensions::AddCertificateFromString(certificates, " \n");
  EXPECT_TRUE(certificates.empty());

  const auto first = Records::Certificate::Create(KeyOfType(KEY_TYPE_PUBLIC, 'a'), "RoleA", "n", "t");
  Records::DictionaryStringCertificateExtensions::AddCertificateFromString(certificates,
                                                                           ProtoBase::GetBase64String(first));
  ASSERT_EQ(certificates.count("RoleA"), 1u);
  EXPECT_TRUE(ProtoBase::Equals(certificates.at("RoleA"), first));

  // Same role but another key, so the check after the throw can tell whether the stored
  // certificate was replaced.
  const auto second = Records::Certificate::Create(KeyOfType(KEY_TYPE_PUBLIC, 'b'), "RoleA", "n", "t");
  EXPECT_THROW(Records::DictionaryStringCertificateExtensions::AddCertificateFromString(
                   certificates, ProtoBase::GetBase64String(second)),
               ArgumentError);
  EXPECT_TRUE(ProtoBase::Equals(certificates.at("RoleA"), first));
  // Text that is not blank must reach the decoder and fail there, not be skipped like the white
  // space above.
  EXPECT_THROW(Records::DictionaryStringCertificateExtensions::AddCertificateFromString(certificates, "%%"),
               FormatError);
}

}  // namespace
}  // namespace Vorkel::Common::Proto
