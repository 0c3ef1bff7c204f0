/*
 * Checks typed messages, padded text, typed lists, hashes and AES-GCM containers, with an eye to
 * empty input and near matches. The tests build records, mostly with the factory methods, then
 * read them back or compare them, and they share no state.
 */
#include "common/proto/TypedContainers.h"

#include <gtest/gtest.h>

#include "common/proto/Hashes.h"
#include "common/proto/SymmetricCiphertexts.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Hex;

TEST(TypedContainersTest, PayloadOfAllDefaultMessageIsNone) {
  const auto typed = Records::TypedMessage::Create("CryptoHash", CryptoHash());
  EXPECT_TRUE(typed.message_bytes().empty());
  // The two readers differ on empty bytes: Create<CryptoHash> gives no value, while the free
  // CreateFromByteString below gives a default CryptoHash.
  EXPECT_FALSE(Records::TypedMessage::Create<CryptoHash>(typed).has_value());
  EXPECT_TRUE(ProtoBase::Equals(CreateFromByteString<CryptoHash>(typed.message_bytes()), CryptoHash()));

  const auto hash = Records::CryptoHash::CreateSha3x256(Bytes(32, 1));
  const auto payload =
      Records::TypedMessage::Create<CryptoHash>(Records::TypedMessage::Create("any name", hash));
  ASSERT_TRUE(payload.has_value());
  EXPECT_TRUE(ProtoBase::Equals(*payload, hash));
}

TEST(TypedContainersTest, PaddingChangesTheEncodingButNotTheText) {
  const auto short_ = Records::PaddedData::CreateWith("secret", "pp");
  const auto long_ = Records::PaddedData::CreateWith("secret", "pppppp");
  // The records differ through the padding alone, two characters against six.
  EXPECT_FALSE(ProtoBase::Equals(short_, long_));
  EXPECT_EQ(Records::PaddedData::AsString(short_), "secret");
  EXPECT_EQ(Records::PaddedData::AsString(long_), "secret");
  EXPECT_EQ(Records::PaddedData::AsString(Records::PaddedData::CreateWith("", "pppp")), "");
}

TEST(TypedContainersTest, MergingListsAppendsItems) {
  auto list =
      Records::TypedDataList::Create(Records::TypedData::Create(Records::CryptoHash::CreateSha3x256({})));
  ASSERT_EQ(list.items_size(), 1);
  const auto other = Records::TypedDataList::Create(Records::TypedData::Create(CryptoHmac()));
  // Merging encoded bytes into a message appends to repeated fields instead of replacing them, so
  // the hash stays at index 0 and the HMAC follows at 1.
  ProtoBase::MergeFrom(list, ProtoBase::GetByteArray(other));
  ASSERT_EQ(list.items_size(), 2);
  EXPECT_EQ(list.items(0).data_type(), DATA_TYPE_CRYPTO_HASH);
  EXPECT_EQ(list.items(1).data_type(), DATA_TYPE_CRYPTO_HMAC);
}

TEST(HashRecordsTest, IsEqualHashComparesAlgorithmThenBytes) {
  const Bytes digest(32, 9);
  EXPECT_TRUE(Records::CryptoHash::IsEqualHash(Records::CryptoHash::CreateHash(digest, HASH_ALGO_SHA3X256),
                                               Records::CryptoHash::CreateSha3x256(digest)));
  // The digest is the same 32 bytes on both sides; the different algorithm alone makes them
  // unequal.
  EXPECT_FALSE(Records::CryptoHash::IsEqualHash(Records::CryptoHash::CreateHash(digest, HASH_ALGO_SHA256),
                                                Records::CryptoHash::CreateSha3x256(digest)));
  // Here the algorithm agrees and the bytes differ, 9s against 8s.
  EXPECT_FALSE(Records::CryptoHmac::IsEqualHash(Records::CryptoHmac::CreateSha3x512(digest),
                                                Records::CryptoHmac::CreateSha3x512(Bytes(32, 8))));
  EXPECT_NE(Records::CryptoHash::Explain(Records::CryptoHash::CreateSha3x512(Bytes(64, 0))).find("64"),
            std::string::npos);
}

TEST(HashRecordsTest, UrlSafeKeyIdIsNotARecord) {
  // The - and _ belong to the URL-safe alphabet; standard Base64 has + and / in their place.
  EXPECT_THROW(CreateFromBase64<CryptoHash>("CLYCEiD-_w=="), FormatError);
}

TEST(SymmetricRecordsTest, WhichAlgorithmsHoldAnAesGcmRecord) {
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {1, true}, {2, true}, {3, false}, {77, false}};
  for (const auto& [algo, isGcm] : cases) {
    SymEncryptedBytes container;
    container.set_encryption_algo(EncryptionAlgo(algo));
    EXPECT_EQ(Records::SymEncryptedBytes::IsAesGcm(container), isGcm) << algo;
    EXPECT_EQ(Records::SymEncryptedBytes::IsAssociatedData(container), isGcm) << algo;
    if (isGcm) {
      // The container has no bytes, so the algorithm value alone decides between a default record
      // and the error.
      EXPECT_NO_THROW(Records::SymEncryptedBytes::GetAesGcmBytes(container));
    } else {
      EXPECT_THROW(Records::SymEncryptedBytes::GetAesGcmBytes(container), InvalidOperationError) << algo;
    }
  }
}

}  // namespace
}  // namespace Vorkel::Common::Proto
