/*
 * Tests the derivation from the raw Argon2 call up to the typed encryption forms. Known answers
 * fix the algorithm, and bounds tests show that oversized parameters are refused quickly. Round
 * trips then cover prefixes, associated data and the legacy profile. Tests that do not need the
 * default profile use a very small parameter set to stay fast.
 */
#include "common/crypto/PasswordEncryption.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "common/crypto/KeyGeneration.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::Repeat;
using Testing::ToBytes;

// A fixed salt makes derivations repeatable, so two results can be compared directly.
const std::string kSalt = Base64::Encode(Repeat(0x02, 16));

// The three cases share every input except the variant, so equal tags would mean that the variant
// is ignored. This is also the one test that supplies a secret, as DeriveBytesArgon2 passes an
// empty one.
TEST(Argon2Test, Rfc9106KnownAnswers) {
  const Bytes password = Repeat(0x01, 32), salt = Repeat(0x02, 16), secret = Repeat(0x03, 8),
              associatedData = Repeat(0x04, 12);
  const std::pair<Argon2Variant, std::string> cases[] = {
      {Argon2Variant::D, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
      {Argon2Variant::I, "c814d9d1dc7f37aa13f0d77f2494bda1c8de6b016dd388d29952a4c4672b6ce8"},
      {Argon2Variant::Id, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
  };
  for (const auto& [variant, tagHex] : cases) {
    const Bytes tag = Argon2({.variant = variant,
                              .password = password,
                              .salt = salt,
                              .secret = secret,
                              .associatedData = associatedData,
                              .passes = 3,
                              .memoryKiB = 32,
                              .lanes = 4,
                              .tagLength = 32});
    EXPECT_EQ(tag, Hex(tagHex)) << static_cast<int>(variant);
  }
}

// Does no checking, so tests can build records with zero, negative or oversized values.
Proto::KdfParamsArgon2 Argon2Record(int32_t passes, int32_t memoryPowerOf2, int32_t lanes) {
  Proto::KdfParamsArgon2 record;
  record.set_iterations(passes);
  record.set_memory_power_of2(memoryPowerOf2);
  record.set_parallelism(lanes);
  return record;
}

// One pass over 2^5 = 32 KiB with one lane, which costs next to nothing.
Proto::KdfParams FastParams(Proto::KdfType type) {
  return Proto::Records::KdfParams::Create(type, Argon2Record(1, 5, 1));
}

// Shared by the refusing and the accepting tests; the name only labels a failure.
struct BoundCase {
  std::string name;
  int32_t passes, memoryPowerOf2, lanes;
};

// Records come from files that other machines wrote: parameters past the bounds must be refused before Argon2
// allocates anything, which also keeps this test fast.
TEST(Argon2BoundsTest, HostileParametersAreRefusedBeforeAnyWork) {
  // Most rows cross a single limit. For example, 33 passes over 8 KiB is little work and fails
  // only on the pass count, and 17 lanes over 1 MiB have enough memory and fail only on the lane
  // count. The row with 18 passes gives 18 * 262,144 = 4,718,592, just above 4,587,520.
  const BoundCase cases[] = {
      {"2 GiB of memory", 1, 21, 1},
      {"512 MiB of memory", 1, 19, 1},
      {"18 passes over 256 MiB, just past the work bound", 18, 18, 2},
      {"32 passes over 256 MiB", 32, 18, 2},
      {"2 TiB of memory", 1, 31, 1},
      {"negative exponent wraps to 2^31", 1, -1, 1},
      {"too many passes", 33, 3, 1},
      {"int32 max passes", INT32_MAX, 3, 1},
      {"negative passes", -1, 3, 1},
      {"zero passes", 0, 3, 1},
      {"too many lanes", 1, 10, 17},
      {"negative lanes", 1, 10, -2},
      {"zero lanes", 1, 3, 0},
  };
  for (const auto& [name, passes, memoryPowerOf2, lanes] : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(
        DeriveBytesArgon2(32, "pw", kSalt, Argon2Record(passes, memoryPowerOf2, lanes), Argon2Variant::Id),
        ArgumentError)
        << name;
    // The library's own refusals are ArgumentErrors too, so the exception alone does not show when
    // a request was stopped. The time limit catches large memory being filled first.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << name;
  }
}

TEST(Argon2BoundsTest, SmallParametersDownToTheMinimumsWork) {
  // Argon2 needs 8 KiB for each lane, and these rows sit exactly on that minimum: 2^3 for one
  // lane, 2^4 for two and 2^7 = 128 KiB for sixteen.
  const BoundCase cases[] = {
      {"one lane, 8 KiB", 1, 3, 1}, {"two lanes, 16 KiB", 1, 4, 2}, {"sixteen lanes", 2, 7, 16}};
  for (const auto& [name, passes, memoryPowerOf2, lanes] : cases) {
    EXPECT_EQ(
        DeriveBytesArgon2(32, "pw", kSalt, Argon2Record(passes, memoryPowerOf2, lanes), Argon2Variant::Id)
            .size(),
        32u)
        << name;
  }
  EXPECT_THROW(DeriveBytesArgon2(32, "pw", kSalt, Argon2Record(1, 3, 2), Argon2Variant::Id), ArgumentError)
      << "two lanes need at least 16 KiB";
  EXPECT_THROW(DeriveBytesArgon2(32, "pw", kSalt, Argon2Record(1, 32, 1), Argon2Variant::Id), ArgumentError)
      << "the exponent is taken modulo 32: 1 KiB is too little";
  EXPECT_THROW(
      DeriveBytesArgon2(32, "pw", Base64::Encode(Repeat(2, 7)), Argon2Record(1, 3, 1), Argon2Variant::Id),
      ArgumentError)
      << "salt under 8 bytes";
  EXPECT_THROW(DeriveBytesArgon2(32, "pw", "not base64!", Argon2Record(1, 3, 1), Argon2Variant::Id),
               FormatError);
  // The length is refused before it is converted to an unsigned size.
  EXPECT_THROW(DeriveBytesArgon2(-1, "pw", kSalt, Argon2Record(1, 3, 1), Argon2Variant::Id), ArgumentError);
}

// The prefix and password are simply joined, so only the combined text matters and not where it
// was split.
TEST(DeriveBytesTest, PrefixIsPartOfThePassword) {
  const auto params = FastParams(Proto::KDF_TYPE_ARGON2_DEFAULT);
  const Bytes joined = DeriveBytes(32, "tenant:hunter2", kSalt, params);
  EXPECT_EQ(DeriveBytes(32, "hunter2", kSalt, params, "tenant:"), joined);
  EXPECT_EQ(DeriveBytes(32, "tenant:hunter2", kSalt, params, ""), joined);
  // Leaving the prefix out changes the input and so the result.
  EXPECT_NE(DeriveBytes(32, "hunter2", kSalt, params), joined);
}

TEST(DeriveBytesTest, TypeSelectsTheVariant) {
  const Bytes defaultType = DeriveBytes(32, "pw", kSalt, FastParams(Proto::KDF_TYPE_ARGON2_DEFAULT));
  const Bytes legacyType = DeriveBytes(32, "pw", kSalt, FastParams(Proto::KDF_TYPE_ARGON2_LEGACY));
  EXPECT_NE(defaultType, legacyType);
  const Bytes salt = Base64::Decode(kSalt), password = ToBytes("pw");
  // Repeats the derivation with explicit arguments to show what the record's fields turn into:
  // exponent 5 becomes 32 KiB, the salt is decoded from base64 and the default type means
  // Argon2id.
  EXPECT_EQ(defaultType, Argon2({.variant = Argon2Variant::Id,
                                 .password = password,
                                 .salt = salt,
                                 .secret = {},
                                 .associatedData = {},
                                 .passes = 1,
                                 .memoryKiB = 32,
                                 .lanes = 1,
                                 .tagLength = 32}));
  // Type 5 lies between the two supported codes and must not fall back to either.
  EXPECT_THROW(DeriveBytes(32, "pw", kSalt, FastParams(static_cast<Proto::KdfType>(5))), ArgumentError);
}

// A stored password hash must not reveal the encryption key derived from the same password and
// salt. Argon2 mixes the output length into its hash, so the first 32 bytes of the hash differ
// from the key.
TEST(DeriveBytesTest, HashAndKeyAreDistinctDerivations) {
  const auto params = FastParams(Proto::KDF_TYPE_ARGON2_DEFAULT);
  const Bytes hash = GetPasswordHash("pw", kSalt, params);
  const auto key = DeriveAesKey("pw", kSalt, params);
  ASSERT_EQ(hash.size(), 128u);
  EXPECT_EQ(key.key_algo(), Proto::KEY_ALGO_AES);
  ASSERT_EQ(key.key_bytes().size(), 32u);
  EXPECT_NE(Bytes(key.key_bytes().begin(), key.key_bytes().end()), Bytes(hash.begin(), hash.begin() + 32));
}

// Compares encoded bytes instead of fields, so a change in either the values or their encoding
// fails the test.
TEST(KdfDefaultsTest, EncodeAsTheFixedParameterSets) {
  EXPECT_EQ(Proto::ProtoBase::GetByteArray(GetKdfParamsDefaults()), Hex("08 06 12 06 08 14 10 10 18 02"));
  EXPECT_EQ(Proto::ProtoBase::GetByteArray(GetKdfParamsDefaults(Proto::KDF_TYPE_ARGON2_LEGACY)),
            Hex("08 04 12 06 08 14 10 0D 18 02"));
  // The internal lookup reports a missing set as an empty optional, while the public function
  // throws.
  EXPECT_FALSE(GetKdfParamsDefaultsInternal(static_cast<Proto::KdfType>(5)).has_value());
  EXPECT_THROW(GetKdfParamsDefaults(static_cast<Proto::KdfType>(5)), ArgumentNullError);
}

TEST(PasswordEncryptTest, DefaultProfileRoundTripsAndRefusesWrongInputs) {
  const Bytes data = ToBytes("exported folder");
  const auto header = Proto::Records::StringObject::CreateWithString("export header");
  const Bytes headerBytes = Proto::ProtoBase::GetByteArray(header);
  auto record = PasswordEncrypt(data, "correct horse", &header);

  // Base64 turns 64 bytes into 22 groups of 4 characters, which is 88. The last group carries a
  // single byte, hence the two padding signs.
  EXPECT_EQ(record.salt().size(), 88u);
  EXPECT_TRUE(record.salt().ends_with("=="));
  EXPECT_TRUE(Proto::ProtoBase::Equals(record.kdf_params(), GetKdfParamsDefaults()));
  EXPECT_EQ(PasswordDecrypt(record, "correct horse", headerBytes), data);
  // Another password derives another key, so authentication fails instead of returning garbage.
  EXPECT_THROW(PasswordDecrypt(record, "correct horse!", headerBytes), CryptographicError);
  // The password is right here, but the header bytes that were authenticated are left out.
  EXPECT_THROW(PasswordDecrypt(record, "correct horse"), CryptographicError);
}

// Data, password and parameters are the same in both calls, so the differences come from fresh
// random values.
TEST(PasswordEncryptTest, EachEncryptionHasItsOwnSalt) {
  const auto params = FastParams(Proto::KDF_TYPE_ARGON2_DEFAULT);
  const auto first = PasswordEncrypt(ToBytes("x"), "pw", nullptr, &params);
  const auto second = PasswordEncrypt(ToBytes("x"), "pw", nullptr, &params);
  EXPECT_NE(first.salt(), second.salt());
  EXPECT_NE(first.bytes().bytes(), second.bytes().bytes());
}

TEST(PasswordEncryptTest, ExplicitParametersAndPrefixAreUsedForBothDirections) {
  const auto params = FastParams(Proto::KDF_TYPE_ARGON2_LEGACY);
  auto record = PasswordEncrypt(ToBytes("x"), "pw", nullptr, &params, "app:");
  EXPECT_TRUE(Proto::ProtoBase::Equals(record.kdf_params(), params));
  EXPECT_EQ(PasswordDecrypt(record, "pw", {}, "app:"), ToBytes("x"));
  // The record does not keep the prefix, so the joined text opens it as a plain password.
  EXPECT_EQ(PasswordDecrypt(record, "app:pw"), ToBytes("x"));
  EXPECT_THROW(PasswordDecrypt(record, "pw"), CryptographicError);
}

TEST(PasswordEncryptTest, RecordWithoutParametersIsReadWithTheLegacyProfile) {
  // Spells out the legacy profile by hand, 20 passes over 2^13 KiB with 2 lanes, so a changed
  // default in the code would make decryption fail.
  Proto::KdfParamsArgon2 legacy = Argon2Record(20, 13, 2);
  legacy.set_associated_data(std::string(AsStringView(LegacyArgon2AssociatedData())));
  const auto legacyParams = Proto::Records::KdfParams::Create(Proto::KDF_TYPE_ARGON2_LEGACY, legacy);
  auto record = PasswordEncrypt(ToBytes("old export"), "pw", nullptr, &legacyParams);
  // Leaves the salt and ciphertext untouched, which makes the record look like one written without
  // parameters.
  record.clear_kdf_params();

  EXPECT_EQ(PasswordDecrypt(record, "pw"), ToBytes("old export"));
  ASSERT_TRUE(record.has_kdf_params());
  // Decryption has written the profile into the record, including its Argon2 associated data.
  EXPECT_TRUE(Proto::ProtoBase::Equals(record.kdf_params(), legacyParams));

  // The legacy profile's Argon2 associated data matters: the plain type-4 set does not open this record.
  auto withPlainSet = record;
  *withPlainSet.mutable_kdf_params() = GetKdfParamsDefaults(Proto::KDF_TYPE_ARGON2_LEGACY);
  EXPECT_THROW(PasswordDecrypt(withPlainSet, "pw"), CryptographicError);
}

// The record is spoiled in stages, and each stage must fail at its own check before any key is
// derived.
TEST(PasswordEncryptTest, HostileRecordIsRefusedBeforeDerivation) {
  auto record = PasswordEncrypt(ToBytes("x"), "pw", nullptr, nullptr);
  *record.mutable_kdf_params() =
      Proto::Records::KdfParams::Create(Proto::KDF_TYPE_ARGON2_DEFAULT, Argon2Record(20, 30, 2));
  // Exponent 30 asks for 1 TiB, far above the memory limit.
  EXPECT_THROW(PasswordDecrypt(record, "pw"), ArgumentError);
  // The oversized parameters are still in place, but the type is looked at first.
  record.mutable_kdf_params()->set_kdf_type(static_cast<Proto::KdfType>(5));
  EXPECT_THROW(PasswordDecrypt(record, "pw"), ArgumentError);
  record.mutable_kdf_params()->set_kdf_params("\xFF");
  // With a supported type restored, the derivation gets as far as parsing the parameter bytes,
  // which are malformed.
  record.mutable_kdf_params()->set_kdf_type(Proto::KDF_TYPE_ARGON2_DEFAULT);
  EXPECT_THROW(PasswordDecrypt(record, "pw"), ParseError);
}

// Each typed form derives with the default profile (about a second per derivation), so they are separate
// tests that can run side by side.
TEST(PasswordTypedFormsTest, StringRoundTrips) {
  // Not const, because decryption takes the record by mutable reference.
  auto text = PasswordEncryptString("export password hint", "pw");
  EXPECT_EQ(PasswordDecryptString(text, "pw"), "export password hint");
}

TEST(PasswordTypedFormsTest, KeyRoundTripsAndIsNotAKeyPair) {
  const auto key = GetRandomSymKey();
  auto keyRecord = PasswordEncryptCryptoKey(key, "pw");
  EXPECT_TRUE(Proto::ProtoBase::Equals(PasswordDecryptCryptoKey(keyRecord, "pw"), key));
  // The password is correct, so the failure comes from the item's data type and not from
  // authentication.
  EXPECT_THROW(PasswordDecryptCryptoKeyPair(keyRecord, "pw"), ApplicationError);
}

TEST(PasswordTypedFormsTest, KeyPairRoundTripsAndAnEmptyListHoldsNoKey) {
  // The key bytes are plain filler, since the test only compares what went in with what comes out.
  Proto::CryptoKeyPair pair;
  *pair.mutable_public_key() =
      Proto::Records::CryptoKey::CreateWith(Repeat(7, 65), Proto::KEY_ALGO_ECC, Proto::KEY_TYPE_PUBLIC);
  *pair.mutable_private_key() =
      Proto::Records::CryptoKey::CreateWith(Repeat(8, 32), Proto::KEY_ALGO_ECC, Proto::KEY_TYPE_PRIVATE);
  auto pairRecord = PasswordEncryptCryptoKeyPair(pair, "pw");
  EXPECT_TRUE(Proto::ProtoBase::Equals(PasswordDecryptCryptoKeyPair(pairRecord, "pw"), pair));

  // An empty list serializes to zero bytes, so this also encrypts an empty plaintext. Decryption
  // succeeds, and the error arises only when the first item is requested.
  auto emptyList = PasswordEncryptTypedData(Proto::TypedDataList{}, "pw");
  EXPECT_THROW(PasswordDecryptCryptoKey(emptyList, "pw"), std::out_of_range);
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
