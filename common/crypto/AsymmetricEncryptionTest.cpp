/*
 * Tests both encryption schemes with freshly generated keys: round trips, record layout,
 * randomness, key ids and the refusal of bad records and keys. The refusal tests are tables: a
 * case spoils one thing, often through Edit, EditedKey or Flipped, Attempt turns the resulting
 * exception into an Outcome, and the loop compares its kind and message. The key pairs are made
 * once and shared by the tests, so cases work on copies. Since the keys are random, the
 * expectations rest on lengths, field numbers and errors, not on fixed ciphertexts.
 */
#include "common/crypto/AsymmetricEncryption.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::ToBytes;
using HybridRecord = Proto::HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes;
using IesRecord = Proto::IesEcP256Sha256Aes256CbcSha256Bytes;

// kind is the name of the handler that caught the exception, so a more derived class without a
// handler of its own appears under its base.
struct Outcome {
  std::string kind;
  std::string message;
};

// The kind of failure, most derived first, so that a table can name what it expects.
Outcome Attempt(const std::function<void()>& operation) {
  try {
    operation();
    return {"no error", ""};
  } catch (const ArgumentNullError& error) {
    return {"ArgumentNullError", error.what()};
  } catch (const ArgumentError& error) {
    return {"ArgumentError", error.what()};
  } catch (const ApplicationError& error) {
    return {"ApplicationError", error.what()};
  } catch (const ParseError& error) {
    return {"ParseError", error.what()};
  } catch (const CryptographicError& error) {
    return {"CryptographicError", error.what()};
  } catch (const std::exception& error) {
    // An unforeseen exception ends up as a readable mismatch in the table, with its message,
    // instead of ending the whole test at that case.
    return {"another error", error.what()};
  }
}

// The record is an encoding nested inside the container, so it is parsed, changed and encoded
// again. The container's schema stays as it was, and decryption still takes the same path. Callers
// must name Record, because it cannot be deduced from a lambda.
template <class Record>
void Edit(Proto::AsymEncryptedBytes& container, const std::function<void(Record&)>& change) {
  auto record = Proto::CreateFromByteString<Record>(container.bytes());
  change(record);
  container.set_bytes(Proto::ProtoBase::GetByteString(record));
}

// Changes the lowest bit of one byte, 0x41 to 0x40 for example, so the value surely differs while
// the length stays the same. The index must lie inside the string, which is the caller's duty. The
// argument is taken by value, so the original is untouched.
std::string Flipped(std::string bytes, size_t index) {
  bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
  return bytes;
}

// Algorithm and type are carried over, so that only the changed half can cause the refusal. The
// two overloads differ just in the callback's parameter, so a lambda must spell out its type; with
// auto& the call would be ambiguous.
Proto::CryptoKey EditedKey(const Proto::CryptoKey& key,
                           const std::function<void(Proto::HybridEcMlKemPrivateKey&)>& change) {
  auto hybrid = Proto::Records::CryptoKey::ToHybridEcMlKemPrivateKey(key);
  change(hybrid);
  return Proto::Records::CryptoKey::CreateWith(hybrid, key.key_algo(), key.key_type());
}

Proto::CryptoKey EditedKey(const Proto::CryptoKey& key,
                           const std::function<void(Proto::HybridEcMlKemPublicKey&)>& change) {
  auto hybrid = Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(key);
  change(hybrid);
  return Proto::Records::CryptoKey::CreateWith(hybrid, key.key_algo(), key.key_type());
}

// Field numbers of a record's encoding, in the order written.
std::vector<int> FieldNumbers(const std::string& encoding) {
  std::vector<int> numbers;
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(encoding.data()),
                                               static_cast<int>(encoding.size()));
  // ReadTag returns 0 at the end of the input, which ends the loop.
  while (const uint32_t tag = input.ReadTag()) {
    // A tag is the field number times 8 plus the wire type: 0x1A is 26, which gives field 3 with
    // wire type 2.
    numbers.push_back(static_cast<int>(tag >> 3));
    uint32_t length = 0;
    // Each field is taken to be length-delimited, as strings, bytes and nested messages are. A
    // varint field would have its value read as a length, and the walk would lose its place, so
    // this does not suit the outer container with its numeric schema.
    input.ReadVarint32(&length);
    input.Skip(static_cast<int>(length));
  }
  return numbers;
}

// Holds the key pairs as statics, because generating them for each test would repeat the work. The
// accessors return const references, so a test that wants a damaged key has to copy it first.
class AsymmetricEncryptionTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the suite, so the accessors must not be
  // used earlier, for example while a static object is initialised.
  static void SetUpTestSuite() {
    hybridPair_ = new Proto::CryptoKeyPair(GetRandomAsymCryptoKeyPair(true));
    otherHybridPair_ = new Proto::CryptoKeyPair(GetRandomAsymCryptoKeyPair(true));
    eccPair_ = new Proto::CryptoKeyPair(GetRandomAsymCryptoKeyPair(false));
  }
  static void TearDownTestSuite() {
    delete hybridPair_;
    delete otherHybridPair_;
    delete eccPair_;
  }

  static const Proto::CryptoKeyPair& Hybrid() { return *hybridPair_; }
  static const Proto::CryptoKeyPair& OtherHybrid() { return *otherHybridPair_; }
  static const Proto::CryptoKeyPair& Ecc() { return *eccPair_; }

  // 32 bytes with the values 0 to 31: all differ, so a lost, shifted or swapped byte shows in the
  // comparison.
  const Bytes dataKey_ = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

 private:
  static inline Proto::CryptoKeyPair* hybridPair_ = nullptr;
  static inline Proto::CryptoKeyPair* otherHybridPair_ = nullptr;
  static inline Proto::CryptoKeyPair* eccPair_ = nullptr;
};

TEST_F(AsymmetricEncryptionTest, BothSchemesRoundTripWithTheFixedLengths) {
  // The lengths lie on both sides of the 16-byte AES block, where padding changes the size, and
  // include the empty message.
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 32u, 1000u}) {
    SCOPED_TRACE(length);
    const Bytes data(length, 0xA5);

    const auto hybrid = EncryptAsym(data, Hybrid().public_key());
    EXPECT_EQ(hybrid.encryption_schema(), Proto::ENCRYPTION_SCHEMA_HYBRID_EC_P256_ML_KEM768);
    const auto hybridRecord = Proto::CreateFromByteString<HybridRecord>(hybrid.bytes());
    // GCM does not pad, so the record's bytes are the data plus the 16-byte tag: 17 bytes become
    // 33.
    EXPECT_EQ(hybridRecord.bytes().size(), length + 16);
    // The ciphertext of ML-KEM-768 has this fixed length, whatever the message.
    EXPECT_EQ(hybridRecord.ml_kem_encapsulation().size(), 1088u);
    EXPECT_EQ(DecryptAsym(hybrid, Hybrid().private_key()), data);

    const auto ies = EncryptAsym(data, Ecc().public_key());
    EXPECT_EQ(ies.encryption_schema(), Proto::ENCRYPTION_SCHEMA_IES_EC_P256);
    const auto iesRecord = Proto::CreateFromByteString<IesRecord>(ies.bytes());
    // PKCS#7 adds 1 to 16 bytes, so a full block gains another whole one, and the MAC adds 32:
    // length 15 gives 16 * 1 + 32 = 48, length 16 gives 16 * 2 + 32 = 64.
    EXPECT_EQ(iesRecord.bytes().size(), 16 * (length / 16 + 1) + 32);
    EXPECT_EQ(DecryptAsym(ies, Ecc().private_key()), data);
  }
}

TEST_F(AsymmetricEncryptionTest, RecordsCarryOnlyTheFieldsTheSystemWrites) {
  const auto hybrid = EncryptAsym(dataKey_, Hybrid().public_key());
  const Bytes hybridEncoding = Proto::ProtoBase::GetByteArray(hybrid);
  // 08 is field 1 as a varint and 03 its value, the schema; 12 opens field 2, the length-delimited
  // record. For IES below, only the value differs.
  EXPECT_EQ(Bytes(hybridEncoding.begin(), hybridEncoding.begin() + 3), Hex("08 03 12"));
  // Fields 1 and 2 are absent because no vectors were given;
  // RecordsWithVectorsRoundTripAndCarryThem shows them present.
  EXPECT_EQ(FieldNumbers(hybrid.bytes()), (std::vector<int>{3, 4, 5}));
  const auto hybridRecord = Proto::CreateFromByteString<HybridRecord>(hybrid.bytes());

  const auto ies = EncryptAsym(dataKey_, Ecc().public_key());
  const Bytes iesEncoding = Proto::ProtoBase::GetByteArray(ies);
  EXPECT_EQ(Bytes(iesEncoding.begin(), iesEncoding.begin() + 3), Hex("08 02 12"));
  EXPECT_EQ(FieldNumbers(ies.bytes()), (std::vector<int>{3, 4}));
  const auto iesRecord = Proto::CreateFromByteString<IesRecord>(ies.bytes());

  // The ephemeral sender key must look alike in both schemes: a plain public EC key on P-256 with
  // no usages listed.
  for (const Proto::CryptoKey& sender : {hybridRecord.sender_ec_public_key(), iesRecord.public_key()}) {
    EXPECT_EQ(sender.key_algo(), Proto::KEY_ALGO_ECC);
    EXPECT_EQ(sender.key_type(), Proto::KEY_TYPE_PUBLIC);
    EXPECT_EQ(sender.key_usage_size(), 0);
    const auto point = Proto::Records::CryptoKey::ToEccPublicKey(sender);
    EXPECT_EQ(point.ecc_curve(), Proto::ECC_CURVE_P256);
    // The x coordinate must already be in canonical form, so that ToCanonical leaves it as it is.
    EXPECT_EQ(Proto::EcInteger::ToCanonical(AsBytes(point.xq())),
              Bytes(point.xq().begin(), point.xq().end()));
  }
}

TEST_F(AsymmetricEncryptionTest, EveryEncryptionHasFreshRandomness) {
  const auto first =
      Proto::CreateFromByteString<HybridRecord>(EncryptAsym(dataKey_, Hybrid().public_key()).bytes());
  const auto second =
      Proto::CreateFromByteString<HybridRecord>(EncryptAsym(dataKey_, Hybrid().public_key()).bytes());
  // The parts are compared one by one because the ephemeral key and the encapsulation come from
  // separate draws. A comparison of whole records would still pass if one of the two were reused.
  EXPECT_FALSE(Proto::ProtoBase::Equals(first.sender_ec_public_key(), second.sender_ec_public_key()));
  EXPECT_NE(first.ml_kem_encapsulation(), second.ml_kem_encapsulation());
  EXPECT_NE(first.bytes(), second.bytes());

  const auto firstIes = EncryptAsym(dataKey_, Ecc().public_key());
  const auto secondIes = EncryptAsym(dataKey_, Ecc().public_key());
  EXPECT_NE(firstIes.bytes(), secondIes.bytes());
}

// The id must cover the hybrid key as a whole, so the id of its EC half alone has to differ.
TEST_F(AsymmetricEncryptionTest, KeyIdNamesTheWholeRecipientKey) {
  const auto tagged = EncryptAsymWithKeyId(dataKey_, Hybrid().public_key());
  EXPECT_EQ(tagged.key_id(), GetPubKeyHashId(Hybrid().public_key()));
  const auto ecHalf =
      Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(Hybrid().public_key()).ecc_public_key();
  EXPECT_NE(tagged.key_id(), GetPubKeyHashId(ecHalf));
  EXPECT_EQ(DecryptAsym(tagged.asym_encrypted_bytes(), Hybrid().private_key()), dataKey_);

  const Bytes encoding = Proto::ProtoBase::GetByteArray(tagged);
  // The key id is the last field and takes 52 bytes, which is the 0x34 checked below; the 0x12
  // before it is the tag of field 2, length-delimited.
  const size_t idStart = encoding.size() - 52;
  // 0x0A is field 1, length-delimited: the encrypted record comes before the id.
  EXPECT_EQ(encoding[0], 0x0A);
  EXPECT_EQ(Bytes(encoding.begin() + idStart - 2, encoding.begin() + idStart), Hex("12 34"));

  // This overload wraps the bare EC key itself, and the wrapped key must yield the same id as the
  // CryptoKey it was taken from.
  const auto fromCanonical =
      EncryptAsymWithKeyId(dataKey_, Proto::Records::CryptoKey::ToEccPublicKey(Ecc().public_key()));
  EXPECT_EQ(fromCanonical.key_id(), GetPubKeyHashId(Ecc().public_key()));
  EXPECT_EQ(DecryptAsym(fromCanonical.asym_encrypted_bytes(), Ecc().private_key()), dataKey_);
}

TEST_F(AsymmetricEncryptionTest, TypedMessageTravelsAsTypedData) {
  // The EC public key is the message here and the hybrid pair the recipient. A key serves as the
  // message because it is a type with a data type of its own.
  const auto decrypted =
      DecryptAsym(EncryptAsymTyped(Ecc().public_key(), Hybrid().public_key()), Hybrid().private_key());
  const auto typed = Proto::Create<Proto::TypedData>(decrypted);
  EXPECT_EQ(typed.data_type(), Proto::DATA_TYPE_CRYPTO_KEY);
  EXPECT_TRUE(Proto::ProtoBase::Equals(Proto::Records::TypedData::AsCryptoKey(typed), Ecc().public_key()));
}

// DecryptAsym is given no vectors: it can succeed only by reading them from the record, which the
// field numbers confirm.
TEST_F(AsymmetricEncryptionTest, RecordsWithVectorsRoundTripAndCarryThem) {
  const Bytes derivation = ToBytes("info");
  const Bytes associatedData = ToBytes("bound");
  const auto hybrid = EncryptAsymHybrid(dataKey_, Hybrid().public_key(), derivation, associatedData);
  EXPECT_EQ(DecryptAsym(hybrid, Hybrid().private_key()), dataKey_);
  EXPECT_EQ(FieldNumbers(hybrid.bytes()), (std::vector<int>{1, 2, 3, 4, 5}));

  const auto ies = EncryptAsym(dataKey_, Proto::Records::CryptoKey::ToEccPublicKey(Ecc().public_key()),
                               derivation, associatedData);
  EXPECT_EQ(DecryptAsym(ies, Ecc().private_key()), dataKey_);
  EXPECT_EQ(FieldNumbers(ies.bytes()), (std::vector<int>{1, 2, 3, 4}));
}

// One way to spoil a decryption. change may alter the record, the key or both in place, and a case
// that gives no expectedInMessage has only its kind checked.
struct DecryptCase {
  std::string name;
  std::function<void(Proto::AsymEncryptedBytes&, Proto::CryptoKey&)> change;
  std::string expectedKind;
  std::string expectedInMessage = {};
};

TEST_F(AsymmetricEncryptionTest, HostileOrWrongHybridInputIsRefused) {
  // A valid key from an unrelated pair passes the checks on the sender key, so its case has to
  // fail at the tag.
  const Proto::CryptoKey otherSender = GetRandomAsymCryptoKeyPair(false).public_key();
  const Proto::CryptoKey secondaryCurveSender = Proto::Records::CryptoKey::FromCanonicalKey(
      GetRandomEccKeyPair(Proto::ECC_CURVE_SECONDARY).public_key());
  const std::vector<DecryptCase> cases = {
      {"scheme 0 takes the IES path, which refuses it",
       [](auto& record, auto&) { record.set_encryption_schema(Proto::ENCRYPTION_SCHEMA_UNSPECIFIED); },
       "ApplicationError", "ENCRYPTION_SCHEMA_UNSPECIFIED"},
      {"scheme 4",
       [](auto& record, auto&) { record.set_encryption_schema(static_cast<Proto::EncryptionSchema>(4)); },
       "ApplicationError", "4"},
      {"an EC key for a hybrid record", [&](auto&, auto& key) { key = Ecc().private_key(); }, "ArgumentError",
       "KEY_ALGO_ECC"},
      {"the public half of the pair", [&](auto&, auto& key) { key = Hybrid().public_key(); },
       "ApplicationError", "KEY_TYPE_PUBLIC"},
      {"another hybrid key", [&](auto&, auto& key) { key = OtherHybrid().private_key(); },
       "CryptographicError"},
      {"record bytes that are no record", [](auto& record, auto&) { record.set_bytes("\xFF\xFF\xFF"); },
       "ParseError"},
      {"encapsulation one byte short",
       [](auto& record, auto&) {
         // One byte off the 1,088 leaves 1087, the number the message must name.
         Edit<HybridRecord>(record, [](auto& r) { r.mutable_ml_kem_encapsulation()->pop_back(); });
       },
       "ArgumentError", "1087"},
      {"encapsulation missing",
       [](auto& record, auto&) {
         Edit<HybridRecord>(record, [](auto& r) { r.clear_ml_kem_encapsulation(); });
       },
       "ArgumentError", "0"},
      {"encapsulation altered (implicit rejection, then the tag fails)",
       [](auto& record, auto&) {
         Edit<HybridRecord>(
             record, [](auto& r) { r.set_ml_kem_encapsulation(Flipped(r.ml_kem_encapsulation(), 500)); });
       },
       "CryptographicError"},
      {"ciphertext altered",
       [](auto& record, auto&) {
         Edit<HybridRecord>(record, [](auto& r) { r.set_bytes(Flipped(r.bytes(), 0)); });
       },
       "CryptographicError"},
      {"tag altered",
       [](auto& record, auto&) {
         Edit<HybridRecord>(record, [](auto& r) { r.set_bytes(Flipped(r.bytes(), r.bytes().size() - 1)); });
       },
       "CryptographicError"},
      {"shorter than the tag",
       [](auto& record, auto&) {
         // 15 bytes are one fewer than the tag needs, so there is no ciphertext left to split off.
         Edit<HybridRecord>(record, [](auto& r) { r.set_bytes(r.bytes().substr(0, 15)); });
       },
       "CryptographicError"},
      {"other derivation",
       [](auto& record, auto&) { Edit<HybridRecord>(record, [](auto& r) { r.set_derivation("x"); }); },
       "CryptographicError"},
      {"other associated data",
       [](auto& record, auto&) { Edit<HybridRecord>(record, [](auto& r) { r.set_associated_data("x"); }); },
       "CryptographicError"},
      {"another valid sender key",
       [&](auto& record, auto&) {
         Edit<HybridRecord>(record, [&](auto& r) { *r.mutable_sender_ec_public_key() = otherSender; });
       },
       "CryptographicError"},
      {"sender key missing",
       [](auto& record, auto&) {
         Edit<HybridRecord>(record, [](auto& r) { r.clear_sender_ec_public_key(); });
       },
       "ArgumentNullError"},
      {"sender point off the curve",
       [](auto& record, auto&) {
         Edit<HybridRecord>(record, [](auto& r) {
           auto point = Proto::Records::EccPublicKey::Create(r.sender_ec_public_key());
           // x is kept, and at most two values of y fit it on the curve, so a changed bit of y
           // takes the point off it. Without that check an ECDH with a chosen bad point could leak
           // the private scalar.
           point.set_yq(Flipped(point.yq(), point.yq().size() - 1));
           *r.mutable_sender_ec_public_key() = Proto::Records::CryptoKey::FromCanonicalKey(point);
         });
       },
       "ArgumentError"},
      {"sender key on another curve",
       [&](auto& record, auto&) {
         // This point is valid on its own curve, which is why the expected kind differs from that
         // of the off-curve point above.
         Edit<HybridRecord>(record,
                            [&](auto& r) { *r.mutable_sender_ec_public_key() = secondaryCurveSender; });
       },
       "CryptographicError"},
      {"private key without its EC half",
       [](auto&, auto& key) {
         key = EditedKey(key, [](Proto::HybridEcMlKemPrivateKey& k) { k.clear_ecc_private_key(); });
       },
       "ArgumentNullError", "EC"},
      {"private key without its ML-KEM half",
       [](auto&, auto& key) {
         key = EditedKey(key, [](Proto::HybridEcMlKemPrivateKey& k) { k.clear_ml_kem_private_key(); });
       },
       "ArgumentNullError", "ML-KEM"},
      {"ML-KEM private key of the wrong length",
       [](auto&, auto& key) {
         key = EditedKey(key, [](Proto::HybridEcMlKemPrivateKey& k) {
           // An ML-KEM-768 private key has 2,400 bytes, so one more makes the 2401 in the message.
           k.mutable_ml_kem_private_key()->mutable_key_bytes()->push_back('\0');
         });
       },
       "ArgumentError", "2401"},
      {"ML-KEM private key whose stored hash of the public key is wrong",
       [](auto&, auto& key) {
         key = EditedKey(key, [](Proto::HybridEcMlKemPrivateKey& k) {
           // The private key starts with 1,152 bytes of secret vector and the 1,184-byte public
           // key; the hash of the public key follows, so index 1152 + 1184 = 2336 is its first
           // byte. The length stays right, which leaves the mismatch to a comparison of the hash.
           auto* bytes = k.mutable_ml_kem_private_key()->mutable_key_bytes();
           *bytes = Flipped(*bytes, 1152 + 1184);
         });
       },
       "ArgumentError"},
  };

  // One good record serves all cases. Each case spoils its own copy of the record and the key, so
  // no change reaches the next case.
  const auto original = EncryptAsym(dataKey_, Hybrid().public_key());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto record = original;
    auto key = Hybrid().private_key();
    testCase.change(record, key);
    const Outcome outcome = Attempt([&] { DecryptAsym(record, key); });
    EXPECT_EQ(outcome.kind, testCase.expectedKind) << outcome.message;
    EXPECT_NE(outcome.message.find(testCase.expectedInMessage), std::string::npos) << outcome.message;
  }
}

// DecryptAsym sends only scheme 3 records to DecryptAsymHybrid, so that function's own refusal of
// other schemes shows only when it is called directly.
TEST_F(AsymmetricEncryptionTest, HybridDecryptionAloneRefusesOtherSchemes) {
  const auto ies = EncryptAsym(dataKey_, Ecc().public_key());
  const Outcome outcome = Attempt([&] { DecryptAsymHybrid(ies, Hybrid().private_key()); });
  EXPECT_EQ(outcome.kind, "ArgumentError");
  EXPECT_NE(outcome.message.find("ENCRYPTION_SCHEMA_IES_EC_P256"), std::string::npos) << outcome.message;
}

// Where MAC is expected in the message, the refusal must come from the MAC check: a padding error
// that could be told apart from it would let a sender probe the plaintext.
TEST_F(AsymmetricEncryptionTest, HostileOrWrongIesInputIsRefused) {
  const std::vector<DecryptCase> cases = {
      {"a hybrid key for an IES record: its bytes read as an EC key without a curve",
       [&](auto&, auto& key) { key = Hybrid().private_key(); }, "ArgumentNullError"},
      {"another EC key", [](auto&, auto& key) { key = GetRandomAsymCryptoKeyPair(false).private_key(); },
       "CryptographicError", "MAC"},
      {"ciphertext altered",
       [](auto& record, auto&) {
         // The 32 data bytes become 48 of ciphertext and 32 of MAC, so index 3 lies in the
         // ciphertext, and the last byte, changed in the next case, in the MAC.
         Edit<IesRecord>(record, [](auto& r) { r.set_bytes(Flipped(r.bytes(), 3)); });
       },
       "CryptographicError", "MAC"},
      {"MAC altered",
       [](auto& record, auto&) {
         Edit<IesRecord>(record, [](auto& r) { r.set_bytes(Flipped(r.bytes(), r.bytes().size() - 1)); });
       },
       "CryptographicError", "MAC"},
      {"shorter than the MAC",
       [](auto& record, auto&) {
         // 31 bytes are one fewer than the HMAC-SHA-256 value alone.
         Edit<IesRecord>(record, [](auto& r) { r.set_bytes(r.bytes().substr(0, 31)); });
       },
       "CryptographicError"},
      {"other encoding vector",
       [](auto& record, auto&) { Edit<IesRecord>(record, [](auto& r) { r.set_encoding("x"); }); },
       "CryptographicError", "MAC"},
      {"other derivation vector",
       [](auto& record, auto&) { Edit<IesRecord>(record, [](auto& r) { r.set_derivation("x"); }); },
       "CryptographicError", "MAC"},
      {"sender key missing",
       [](auto& record, auto&) { Edit<IesRecord>(record, [](auto& r) { r.clear_public_key(); }); },
       "ArgumentNullError"},
      {"sender key with a coordinate not below the prime",
       [](auto& record, auto&) {
         Edit<IesRecord>(record, [](auto& r) {
           auto point = Proto::Records::EccPublicKey::Create(r.public_key());
           // 33 bytes are one more than a P-256 coordinate can need.
           point.set_xq(std::string(33, '\xFF'));
           *r.mutable_public_key() = Proto::Records::CryptoKey::FromCanonicalKey(point);
         });
       },
       "ArgumentError"},
      {"private scalar that reads as negative",
       [](auto&, auto& key) {
         Proto::EccPrivateKey scalar;
         // 0x80 has its top bit set, so a signed reading of these 32 bytes is negative.
         scalar.set_d(std::string(32, '\x80'));
         scalar.set_ecc_curve(Proto::ECC_CURVE_P256);
         key = Proto::Records::CryptoKey::FromCanonicalKey(scalar);
       },
       "ArgumentError"},
  };

  // As in the hybrid table, the cases start from copies of one good record, here made for the EC
  // pair.
  const auto original = EncryptAsym(dataKey_, Ecc().public_key());
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto record = original;
    auto key = Ecc().private_key();
    testCase.change(record, key);
    const Outcome outcome = Attempt([&] { DecryptAsym(record, key); });
    EXPECT_EQ(outcome.kind, testCase.expectedKind) << outcome.message;
    EXPECT_NE(outcome.message.find(testCase.expectedInMessage), std::string::npos) << outcome.message;
  }
}

// The recipient is a function, so a key is built only when its case runs.
struct EncryptCase {
  std::string name;
  std::function<Proto::CryptoKey()> recipient;
  std::string expectedKind;
  std::string expectedInMessage = {};
};

TEST_F(AsymmetricEncryptionTest, UnusableRecipientKeysAreRefused) {
  // Swaps the ML-KEM half of a good hybrid public key and keeps the EC half, so a refusal can come
  // only from the bytes or the type passed in.
  const auto withMlKem = [](Bytes keyBytes, Proto::KeyType type) {
    return EditedKey(Hybrid().public_key(), [=](Proto::HybridEcMlKemPublicKey& k) {
      *k.mutable_ml_kem_public_key() =
          Proto::Records::CryptoKey::CreateWith(keyBytes, Proto::KEY_ALGO_ML_KEM, type);
    });
  };
  const std::string mlKemBytes = Proto::Records::CryptoKey::ToHybridEcMlKemPublicKey(Hybrid().public_key())
                                     .ml_kem_public_key()
                                     .key_bytes();
  const Bytes encapsulationKey(mlKemBytes.begin(), mlKemBytes.end());
  const std::vector<EncryptCase> cases = {
      {"the private half of a hybrid pair", [] { return Hybrid().private_key(); }, "ApplicationError",
       "KEY_TYPE_PRIVATE"},
      {"hybrid key without its EC half",
       [] {
         return EditedKey(Hybrid().public_key(),
                          [](Proto::HybridEcMlKemPublicKey& k) { k.clear_ecc_public_key(); });
       },
       "ArgumentNullError", "EC"},
      {"ML-KEM half of the wrong length",
       [&] {
         // One byte fewer than the 1,184 of an ML-KEM-768 public key gives the 1183 in the
         // message.
         return withMlKem(Bytes(encapsulationKey.begin(), encapsulationKey.end() - 1),
                          Proto::KEY_TYPE_PUBLIC);
       },
       "ArgumentError", "1183"},
      {"ML-KEM half that is a private key",
       [&] { return withMlKem(encapsulationKey, Proto::KEY_TYPE_PRIVATE); }, "ArgumentError",
       "KEY_TYPE_PRIVATE"},
      {"ML-KEM half with a coefficient not reduced modulo q",
       [&] {
         Bytes tampered = encapsulationKey;
         // Coefficients are packed as 12 bits each: byte 0 holds the low eight bits of the first
         // and the low half of byte 1 its upper four. The two lines make it 0xFFF = 4095, above q
         // = 3329, while the length stays right.
         tampered[0] = 0xFF;
         tampered[1] |= 0x0F;
         return withMlKem(tampered, Proto::KEY_TYPE_PUBLIC);
       },
       "ArgumentError", "ML-KEM"},
      {"EC half on another curve",
       [] {
         return EditedKey(Hybrid().public_key(), [](Proto::HybridEcMlKemPublicKey& k) {
           *k.mutable_ecc_public_key() = Proto::Records::CryptoKey::FromCanonicalKey(
               GetRandomEccKeyPair(Proto::ECC_CURVE_SECONDARY).public_key());
         });
       },
       "CryptographicError"},
      {"EC key whose point is off the curve",
       [] {
         auto point = Proto::Records::CryptoKey::ToEccPublicKey(Ecc().public_key());
         // The kept y no longer fits the altered x, so the pair fails the curve equation.
         point.set_xq(Flipped(point.xq(), point.xq().size() - 1));
         return Proto::Records::CryptoKey::FromCanonicalKey(point);
       },
       "ArgumentError"},
      {"EC key without a curve",
       [] {
         auto point = Proto::Records::CryptoKey::ToEccPublicKey(Ecc().public_key());
         point.clear_ecc_curve();
         return Proto::Records::CryptoKey::FromCanonicalKey(point);
       },
       "ArgumentNullError"},
      {"an AES key", [] { return Proto::Records::CryptoKey::CreateAes(Bytes(32, 0)); }, "ParseError"},
      {"a valid EC point whose key type is unset: refused by the key id, after encrypting",
       [] {
         // EncryptAsym does not look at the key type, so it accepts this key.
         auto key = Ecc().public_key();
         key.clear_key_type();
         return key;
       },
       "ArgumentError", "KEY_TYPE_UNSPECIFIED"},
  };

  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Built outside Attempt, so an exception from making the key is not mistaken for the expected
    // refusal.
    const Proto::CryptoKey recipient = testCase.recipient();
    // The variant with the key id is called because the last case is refused only by the id;
    // EncryptAsym alone would let it pass.
    const Outcome outcome = Attempt([&] { EncryptAsymWithKeyId(dataKey_, recipient); });
    EXPECT_EQ(outcome.kind, testCase.expectedKind) << outcome.message;
    EXPECT_NE(outcome.message.find(testCase.expectedInMessage), std::string::npos) << outcome.message;
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
