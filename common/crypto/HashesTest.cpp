/*
 * Checks digests, HMACs and key ids against fixed answers, down to the encoded bytes of the hash
 * records. The hash and HMAC tables hold their expected values as hex and run each case through
 * both the span and the string_view overload. The HMAC checks build one signed record per test,
 * alter a copy of it and expect verification to fail. The key-id tests compare ids with those in a
 * JSON file that must be present in the source tree at run time, then probe the shape of an id and
 * what it depends on.
 */
#include "common/crypto/Hashes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "common/crypto/PubKeyHashIdSelfTest.h"
#include "common/crypto/testdata/VectorGroup.h"
#include "common/proto/Errors.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;
using Testing::Repeat;
using Testing::ToBytes;

struct HashCase {
  Proto::HashAlgo algo;
  std::string input;
  std::string digestHex;
  // The encoding up to the digest: tag 08 with the algorithm as a varint, then tag 12 with the
  // digest length. For SHA-256, 210 = 1 * 128 + 82 becomes d2 01 and the length 32 becomes 20,
  // hence 08d2011220.
  std::string encodingHeadHex;
};

TEST(HashTest, KnownDigestsAndRecordLayout) {
  const HashCase cases[] = {
      {Proto::HASH_ALGO_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "08d2011220"},
      {Proto::HASH_ALGO_SHA3X256, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
       "08b6021220"},
      {Proto::HASH_ALGO_SHA3X512, "",
       "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f5001"
       "99d95b6"
       "d3e301758586281dcd26",
       "08c0021240"},
  };
  for (const auto& [algo, input, digestHex, headHex] : cases) {
    const auto hash = GetHash(ToBytes(input), algo);
    EXPECT_EQ(hash.hash_algo(), algo);
    EXPECT_EQ(Bytes(hash.hash_bytes().begin(), hash.hash_bytes().end()), Hex(digestHex)) << algo;
    const Bytes encoding = Proto::ProtoBase::GetByteArray(hash);
    // Comparing the whole encoding also fixes field numbers and order. Key ids are base64 of such
    // an encoding, so a change here would change the ids too.
    EXPECT_EQ(encoding, Testing::Concat({Hex(headHex), Hex(digestHex)})) << algo;
    EXPECT_TRUE(Proto::ProtoBase::Equals(GetHash(std::string_view(input), algo), hash))
        << "byte-string overload";
  }
}

TEST(HashTest, DefaultIsSha3x512) {
  const auto hash = GetHash(ToBytes("x"));
  EXPECT_EQ(hash.hash_algo(), Proto::HASH_ALGO_SHA3X512);
  EXPECT_EQ(hash.hash_bytes().size(), 64u);
  EXPECT_EQ(GetHash(std::string_view("x")).hash_algo(), Proto::HASH_ALGO_SHA3X512);
}

TEST(HashTest, UnsupportedAlgorithmsAreRefused) {
  for (int algo : {0, 1, 211, 999}) {
    const auto value = static_cast<Proto::HashAlgo>(algo);
    try {
      GetHash(ToBytes("x"), value);
      // Reached only when GetHash returns. An exception that is not an ArgumentError leaves the
      // test body and fails the test as well.
      ADD_FAILURE() << algo << " was accepted";
    } catch (const ArgumentError& error) {
      EXPECT_TRUE(std::string_view(error.what()).ends_with(kUnsupportedAlgorithmClosing)) << error.what();
    }
    EXPECT_THROW(GetHmac(ToBytes("x"), ToBytes("k"), value), ArgumentError);
  }
}

struct HmacCase {
  std::string name;
  Bytes key;
  std::string data;
  Proto::HashAlgo algo;
  std::string macHex;
};

TEST(HmacTest, KnownAnswers) {
  // Besides the three algorithms, the cases cover the key lengths that HMAC treats differently:
  // the 131-byte key exceeds SHA-256's 64-byte block and is hashed first, while a shorter or empty
  // key is padded with zeros.
  const HmacCase cases[] = {
      {"RFC 4231 case 1", Repeat(0x0b, 20), "Hi There", Proto::HASH_ALGO_SHA256,
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"RFC 4231 case 2", ToBytes("Jefe"), "what do ya want for nothing?", Proto::HASH_ALGO_SHA256,
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"RFC 4231 case 6, key longer than a block", Repeat(0xaa, 131),
       "Test Using Larger Than Block-Size Key - Hash Key First", Proto::HASH_ALGO_SHA256,
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"empty key and data",
       {},
       "",
       Proto::HASH_ALGO_SHA256,
       "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
      {"SHA3-256", ToBytes("Jefe"), "what do ya want for nothing?", Proto::HASH_ALGO_SHA3X256,
       "c7d4072e788877ae3596bbb0da73b887c9171f93095b294ae857fbe2645e1ba5"},
      {"SHA3-512", ToBytes("Jefe"), "what do ya want for nothing?", Proto::HASH_ALGO_SHA3X512,
       "5a4bfeab6166427c7a3647b747292b8384537cdb89afb3bf5665e4c5e709350b287baec921fd7ca0ee7a0c31d022a95e1fc92"
       "ba9d7"
       "7df883960275beb4e62024"},
  };
  for (const auto& [name, key, data, algo, macHex] : cases) {
    const auto mac = GetHmac(ToBytes(data), key, algo);
    EXPECT_EQ(mac.hash_algo(), algo) << name;
    EXPECT_EQ(Bytes(mac.hmac_bytes().begin(), mac.hmac_bytes().end()), Hex(macHex)) << name;
    EXPECT_TRUE(Proto::ProtoBase::Equals(GetHmac(std::string_view(data), key, algo), mac)) << name;
  }
  // The default for HMACs differs from the one for plain hashes, which is SHA3-512.
  EXPECT_EQ(GetHmac(ToBytes("x"), ToBytes("k")).hash_algo(), Proto::HASH_ALGO_SHA3X256);
}

// Members are initialized in the order of declaration, and signed_ is computed from message_ and
// key_, so it has to stay last. All are const; a test that needs a damaged record alters its own
// copy.
class HmacCheckTest : public ::testing::Test {
 protected:
  const Bytes key_ = ToBytes("mac key");
  const Proto::StringObject message_ = Proto::Records::StringObject::CreateWithString("user record");
  const Proto::HmacBytes signed_ = GetHmacBytes(message_, key_, Proto::HASH_ALGO_SHA3X512);
};

TEST_F(HmacCheckTest, AcceptsTheOwnMacOnly) {
  EXPECT_EQ(signed_.bytes(), Proto::ProtoBase::GetByteString(message_));
  EXPECT_TRUE(IsValidHmac(signed_, key_));
  EXPECT_FALSE(IsValidHmac(signed_, ToBytes("mac kez")));

  auto alteredBytes = signed_;
  alteredBytes.mutable_bytes()->back() ^= 1;
  EXPECT_FALSE(IsValidHmac(alteredBytes, key_));

  // The 63 bytes left still match the start of the right MAC, so a comparison that stopped at the
  // shorter length would wrongly accept them.
  auto truncatedMac = signed_;
  truncatedMac.mutable_hmac()->mutable_hmac_bytes()->pop_back();
  EXPECT_FALSE(IsValidHmac(truncatedMac, key_));

  auto alteredMac = signed_;
  alteredMac.mutable_hmac()->mutable_hmac_bytes()->front() ^= 0x80;
  EXPECT_FALSE(IsValidHmac(alteredMac, key_));
}

TEST_F(HmacCheckTest, ComparesAsRecordsSoUnknownFieldsNeverVerify) {
  auto withUnknown = signed_;
  // The algorithm and the MAC bytes stay correct; the added field alone has to make the comparison
  // fail.
  withUnknown.mutable_hmac()
      ->GetReflection()
      ->MutableUnknownFields(withUnknown.mutable_hmac())
      ->AddVarint(9, 1);
  EXPECT_FALSE(IsValidHmac(withUnknown, key_));
}

TEST_F(HmacCheckTest, RecomputesWithTheRecordsAlgorithm) {
  const auto sha256 = GetHmacBytes(ToBytes("data"), key_, Proto::HASH_ALGO_SHA256);
  EXPECT_EQ(sha256.hmac().hmac_bytes().size(), 32u);
  EXPECT_TRUE(IsValidHmac(sha256, key_));
  EXPECT_TRUE(Proto::ProtoBase::Equals(GetHmacBytes(std::string_view("data"), key_, Proto::HASH_ALGO_SHA256),
                                       sha256));

  // SHA-256 and SHA3-256 MACs are both 32 bytes long, so the refusal comes from the recomputed
  // value and not from a length mismatch.
  auto relabelled = sha256;
  relabelled.mutable_hmac()->set_hash_algo(Proto::HASH_ALGO_SHA3X256);
  EXPECT_FALSE(IsValidHmac(relabelled, key_));
}

TEST_F(HmacCheckTest, MissingMacIsAnError) {
  Proto::HmacBytes bare;
  bare.set_bytes("x");
  EXPECT_THROW(IsValidHmac(bare, key_), ArgumentNullError);
}

// A file that can't be opened reads as empty input, on which parse throws, so a wrong source
// directory shows up as an exception and not as a test without cases.
nlohmann::json LoadVectors() {
  std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/crypto-vectors.json");
  return nlohmann::json::parse(file);
}

// Only the number of usages matters here: each one is added with the value zero, whatever the
// vector file calls it.
Proto::CryptoKey PublicKey(int algo, const Bytes& keyBytes, int usages) {
  Proto::CryptoKey key = Proto::Records::CryptoKey::CreateWith(keyBytes, static_cast<Proto::KeyAlgo>(algo),
                                                               Proto::KEY_TYPE_PUBLIC);
  for (int i = 0; i < usages; ++i) key.add_key_usage(Proto::KEY_USAGE_UNSPECIFIED);
  return key;
}

TEST(KeyIdTest, MatchesIdsMadeByAnIndependentImplementation) {
  const auto vectors = LoadVectors();
  ASSERT_TRUE(Testing::HoldsCases(vectors, "keyIds", 2));
  for (const auto& vector : vectors.at("keyIds")) {
    const auto key = PublicKey(vector["keyAlgo"], Hex(vector["keyBytes"].get<std::string>()),
                               static_cast<int>(vector["usages"].size()));
    const std::string id = GetPubKeyHashId(key);
    EXPECT_EQ(id, vector["id"].get<std::string>());
    EXPECT_EQ(GetTunnelHashId(Proto::ProtoBase::GetByteArray(key)), id);
  }
}

TEST(KeyIdTest, HasTheFixedShape) {
  for (int i = 0; i < 20; ++i) {
    const std::string id = GetPubKeyHashId(PublicKey(1, Repeat(uint8_t(i), 65), 0));
    // The hashed record is 5 head bytes plus 32 digest bytes. Of these 37 bytes, 36 give 48
    // characters and the last one gives two characters and "==", 52 in all.
    EXPECT_EQ(id.size(), 52u);
    EXPECT_TRUE(id.ends_with("=="));
    // The head 08 b6 02 12 20 is the same for every SHA3-256 record. Its 40 bits fill six
    // characters; the seventh already mixes in digest bits and varies.
    EXPECT_TRUE(id.starts_with("CLYCEi"));
    // One id could lack both characters by chance even in the standard alphabet, which is why
    // several keys are tried.
    EXPECT_EQ(id.find_first_of("+/"), std::string::npos) << id;
  }
}

TEST(KeyIdTest, DependsOnTheWholeRecord) {
  const Bytes keyBytes = Repeat(0x33, 65);
  EXPECT_EQ(GetPubKeyHashId(PublicKey(1, keyBytes, 0)), GetPubKeyHashId(PublicKey(1, keyBytes, 0)));
  // An element of a repeated field is encoded even when its value is zero, so the extra usage
  // changes the hashed bytes.
  EXPECT_NE(GetPubKeyHashId(PublicKey(1, keyBytes, 0)), GetPubKeyHashId(PublicKey(1, keyBytes, 1)));
  EXPECT_NE(GetPubKeyHashId(PublicKey(1, keyBytes, 0)), GetPubKeyHashId(PublicKey(5, keyBytes, 0)));
}

TEST(KeyIdTest, SelfTestPasses) { EXPECT_TRUE(Test_GetPubKeyHashId()); }

TEST(KeyIdTest, OnlyPublicKeysHaveIds) {
  for (auto type : {Proto::KEY_TYPE_PRIVATE, Proto::KEY_TYPE_SYMMETRIC, Proto::KEY_TYPE_UNSPECIFIED}) {
    // Built as a public key and then changed in its type alone, which ties the refusal to the
    // type.
    auto key = PublicKey(1, Repeat(1, 32), 0);
    key.set_key_type(type);
    EXPECT_THROW(GetPubKeyHashId(key), ArgumentError) << type;
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
