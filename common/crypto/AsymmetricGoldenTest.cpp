// Records made by an independent implementation (testdata/golden: Node's crypto and @noble/post-quantum)
// from fixed randomness: ours must read them and, given the same draws, write the very same bytes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "common/crypto/AsymmetricEncryption.h"
#include "common/crypto/Hashes.h"
#include "common/crypto/KeyGeneration.h"
#include "common/crypto/testdata/VectorGroup.h"
#include "common/proto/TestHex.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

using Testing::Hex;

// TAVRI_SOURCE_DIR is joined to the path as a string literal at compile time, so the file is
// looked up there and not beside the test binary. If it cannot be opened, the parser meets an
// empty stream and throws, so a test cannot pass for want of vectors.
nlohmann::json LoadVectors() {
  std::ifstream file(TAVRI_SOURCE_DIR "/common/crypto/testdata/golden/asymmetric-vectors.json");
  return nlohmann::json::parse(file);
}

Bytes HexOf(const nlohmann::json& value) { return Hex(value.get<std::string>()); }

// The JSON holds keys as base64 of serialized records. This reads one back, and Base64Of goes the
// other way.
Proto::CryptoKey KeyOf(const nlohmann::json& base64) {
  return *Proto::CreateFromBase64<Proto::CryptoKey>(base64.get<std::string>());
}

// Comparing the base64 of the whole serialized record makes a test fail on a difference in any
// encoded field, not just in the key material or the ciphertext.
std::string Base64Of(const google::protobuf::MessageLite& record) {
  return Base64::Encode(Proto::ProtoBase::GetByteArray(record));
}

AsymEncryptionRandomness RandomnessOf(const nlohmann::json& vector) {
  AsymEncryptionRandomness randomness;
  randomness.ephemeralKeyBytes = HexOf(vector["ephemeralKeyBytes"]);
  // The seed is optional in a vector, and operator[] on a const JSON object requires the key to
  // exist, hence the test first. Without a seed the field stays as the struct initialises it. The
  // copy writes as many bytes as the vector gives, so a seed must fit the destination.
  if (vector.contains("encapsulationSeed")) {
    const Bytes seed = HexOf(vector["encapsulationSeed"]);
    std::copy(seed.begin(), seed.end(), randomness.encapsulationSeed.begin());
  }
  return randomness;
}

class AsymmetricGoldenTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the file is parsed again each time and no
  // test can change what another one reads.
  const nlohmann::json vectors_ = LoadVectors();
};

TEST_F(AsymmetricGoldenTest, EcRecipientKeyIsMadeAlike) {
  const auto& recipient = vectors_["ies"]["recipient"];
  // The private key comes from the vector's bytes instead of the random generator, which is what
  // makes an exact comparison possible. The key id is compared too, since it is computed from the
  // finished public key record.
  const auto pair = EccKeyPairFromDrawnBytes(HexOf(recipient["drawnKeyBytes"]), Proto::ECC_CURVE_P256);
  const auto cryptoPair = Proto::Records::CryptoKeyPair::Create(pair);
  EXPECT_EQ(Base64Of(cryptoPair.private_key()), recipient["privateKey"]);
  EXPECT_EQ(Base64Of(cryptoPair.public_key()), recipient["publicKey"]);
  EXPECT_EQ(GetPubKeyHashId(cryptoPair.public_key()), recipient["keyId"]);
}

TEST_F(AsymmetricGoldenTest, HybridRecipientKeyIsMadeAlike) {
  const auto& recipient = vectors_["hybrid"]["recipient"];
  const auto eccPair = Proto::Records::CryptoKeyPair::Create(
      EccKeyPairFromDrawnBytes(HexOf(recipient["eccDrawnKeyBytes"]), Proto::ECC_CURVE_P256));
  // The seed must hold 64 bytes: 0 to 31 become the first argument and 32 to 63 the second.
  // Swapping the halves would give another key pair. The spans only point into this buffer, so it
  // has to live through the call.
  const Bytes seed = HexOf(recipient["mlKemSeed"]);
  const auto mlKem = MlKem::KeyGenInternal(std::span<const uint8_t, 32>(seed.data(), 32),
                                           std::span<const uint8_t, 32>(seed.data() + 32, 32));
  // Key generation returns bare bytes, so they are first wrapped as key records with their
  // algorithm and type, the form in which CreateWith can join them with the EC pair.
  Proto::CryptoKeyPair mlKemPair;
  *mlKemPair.mutable_public_key() = Proto::Records::CryptoKey::CreateWith(
      mlKem.encapsulationKey, Proto::KEY_ALGO_ML_KEM, Proto::KEY_TYPE_PUBLIC);
  *mlKemPair.mutable_private_key() = Proto::Records::CryptoKey::CreateWith(
      mlKem.decapsulationKey, Proto::KEY_ALGO_ML_KEM, Proto::KEY_TYPE_PRIVATE);
  const auto hybrid = Proto::Records::CryptoKeyPair::CreateWith(eccPair, mlKemPair);

  EXPECT_EQ(Base64Of(hybrid.public_key()), recipient["publicKey"]);
  EXPECT_EQ(Base64Of(hybrid.private_key()), recipient["privateKey"]);
  EXPECT_EQ(GetPubKeyHashId(hybrid.public_key()), recipient["keyId"]);
}

TEST_F(AsymmetricGoldenTest, IesRecordsDecryptAndAreReproduced) {
  const auto& recipient = vectors_["ies"]["recipient"];
  const auto privateKey = KeyOf(recipient["privateKey"]);
  const auto publicKey = KeyOf(recipient["publicKey"]);
  // An empty case list would let the loop below finish without checking anything, so the list is
  // asserted before it is used.
  ASSERT_TRUE(Testing::HoldsCases(vectors_.at("ies"), "cases", 7));
  for (const auto& vector : vectors_.at("ies").at("cases")) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const Bytes plaintext = HexOf(vector["plaintext"]);
    const auto record =
        *Proto::CreateFromBase64<Proto::AsymEncryptedBytes>(vector["record"].get<std::string>());
    // The stored record is opened, not one made here, so a mistake shared by our encryption and
    // decryption cannot cancel itself out.
    EXPECT_EQ(DecryptAsym(record, privateKey), plaintext);

    const auto randomness = RandomnessOf(vector);
    EXPECT_EQ(Base64Of(EncryptAsym(plaintext, Proto::Records::EccPublicKey::Create(publicKey),
                                   HexOf(vector["derivation"]), HexOf(vector["encoding"]), randomness)),
              vector["record"]);
    // EncryptAsymWithKeyId takes no derivation or encoding, so its result is compared only where
    // the vector brings a record made for that call. The same draws are used again.
    if (vector.contains("recordWithKeyId")) {
      EXPECT_EQ(Base64Of(EncryptAsymWithKeyId(plaintext, publicKey, randomness)), vector["recordWithKeyId"]);
    }
  }
}

TEST_F(AsymmetricGoldenTest, HybridRecordsDecryptAndAreReproduced) {
  const auto& recipient = vectors_["hybrid"]["recipient"];
  const auto privateKey = KeyOf(recipient["privateKey"]);
  const auto publicKey = KeyOf(recipient["publicKey"]);
  ASSERT_TRUE(Testing::HoldsCases(vectors_.at("hybrid"), "cases", 5));
  for (const auto& vector : vectors_.at("hybrid").at("cases")) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const Bytes plaintext = HexOf(vector["plaintext"]);
    const auto record =
        *Proto::CreateFromBase64<Proto::AsymEncryptedBytes>(vector["record"].get<std::string>());
    EXPECT_EQ(DecryptAsym(record, privateKey), plaintext);

    const auto randomness = RandomnessOf(vector);
    // Here the fourth argument is associated data, where the IES call takes an encoding. A
    // vector's encapsulation seed reaches the call through the same randomness struct as the
    // ephemeral key.
    EXPECT_EQ(Base64Of(EncryptAsymHybrid(plaintext, publicKey, HexOf(vector["derivation"]),
                                         HexOf(vector["associatedData"]), randomness)),
              vector["record"]);
    if (vector.contains("recordWithKeyId")) {
      // This is the very call of the IES test with a hybrid public key, so it also checks that the
      // scheme follows from the key.
      EXPECT_EQ(Base64Of(EncryptAsymWithKeyId(plaintext, publicKey, randomness)), vector["recordWithKeyId"]);
    }
  }
}

}  // namespace
}  // namespace Vorkel::Common::Crypto::CryptoUtils
