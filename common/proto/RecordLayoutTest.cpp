// Byte layouts that other parties (the phone, stored files) depend on, checked against literal bytes.
#include <gtest/gtest.h>

#include "common/proto/AsymmetricCiphertexts.h"
#include "common/proto/Hashes.h"
#include "common/proto/Keys.h"
#include "common/proto/PasswordEncryption.h"
#include "common/proto/SymmetricCiphertexts.h"
#include "common/proto/TestHex.h"
#include "common/proto/TypedContainers.h"

namespace Vorkel::Common::Proto {
namespace {

using Testing::Concat;
using Testing::Hex;
using Testing::Repeat;
using Testing::ToBytes;

// One row of the table: the encoding this code produces and the bytes it has to match.
struct LayoutCase {
  std::string name;
  Bytes actual;
  Bytes expected;
};

Bytes Encode(const google::protobuf::MessageLite& message) { return ProtoBase::GetByteArray(message); }

// Protobuf's base-128 length: seven bits per byte, lowest group first, with the top bit set on
// every byte but the last. For example, 1088 gives C0 08, and 0 gives a single 00.
Bytes Varint(size_t value) {
  Bytes out;
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
  return out;
}

// Takes the tag as one byte, which covers field numbers 1 to 15. The tag already includes the wire
// type: 0x1A is field 3, length-delimited.
Bytes LengthDelimited(uint8_t tag, const Bytes& content) {
  return Concat({{tag}, Varint(content.size()), content});
}

// Coordinates pass through ToCanonical first, so their stored length depends on the leading byte
// and may differ from the 32 bytes passed in.
EccPublicKey PublicPoint(Bytes x, Bytes y) {
  EccPublicKey key;
  key.set_xq(std::string(AsStringView(EcInteger::ToCanonical(x))));
  key.set_yq(std::string(AsStringView(EcInteger::ToCanonical(y))));
  key.set_ecc_curve(ECC_CURVE_P256);
  return key;
}

// Builds the sample records once and lists them with their expected bytes. Rows for containers
// reuse Encode for the inner record, so what they pin is the outer tags, lengths and field order,
// while the contents of several inner records are pinned by rows of their own.
std::vector<LayoutCase> LayoutCases() {
  const Bytes key32 = Repeat(0x11, 32);
  const Bytes nonce = Repeat(0x22, 12);
  // Five bytes of ciphertext and a 16-byte tag make 21, which appears as length 15 hex in the
  // AES-GCM row.
  const Bytes cipherWithTag = Repeat(0x33, 5 + 16);
  // The two coordinates sit on either side of the sign bit. The leading 0x80 gains a 00 byte and
  // is stored with length 21 hex (33), while 0x7F stays at 20 hex (32).
  const Bytes highX = Concat({{0x80}, Repeat(0x01, 31)});
  const Bytes lowY = Concat({{0x7F}, Repeat(0x02, 31)});

  CryptoKey withUsages;
  withUsages.add_key_usage(KeyUsage(1));
  withUsages.add_key_usage(KeyUsage(2));

  EccPrivateKey scalar;
  // The leading 0x44 has its top bit clear, so the scalar keeps its 32 bytes.
  scalar.set_d(std::string(AsStringView(EcInteger::ToCanonical(Repeat(0x44, 32)))));
  scalar.set_ecc_curve(ECC_CURVE_P256);

  KdfParamsArgon2 argon2;
  // These become 08 14, 10 10 and 18 02, six bytes in total, which is the 12 06 length in the KDF
  // row.
  argon2.set_iterations(20);
  argon2.set_memory_power_of2(16);
  argon2.set_parallelism(2);
  const auto kdf = Records::KdfParams::Create(KDF_TYPE_ARGON2_DEFAULT, argon2);

  SymEncryptedBytes sym;
  sym.set_encryption_algo(ENCRYPTION_ALGO_AES_GCM);
  // The AES-GCM record is stored as an encoded byte string, so a reader has to decode twice: first
  // the container, then its bytes.
  sym.set_bytes(ProtoBase::GetByteString(Records::AesGcmBytes::CreateWith(nonce, 16, cipherWithTag)));
  PasswordEncryptedBytes password;
  // The salt field holds the base64 text itself, as the password row expects its characters and
  // not the decoded bytes.
  password.set_salt("c2FsdA==");
  *password.mutable_bytes() = sym;
  *password.mutable_kdf_params() = kdf;

  const auto ephemeral = Records::CryptoKey::FromCanonicalKey(PublicPoint(highX, lowY));
  HybridEcP256Mlkem768Sha256Aes256CbcSha256Bytes hybrid;
  *hybrid.mutable_sender_ec_public_key() = ephemeral;
  // 1088 is above 127, so this field needs a two-byte length, C0 08.
  hybrid.set_ml_kem_encapsulation(std::string(1088, '\x55'));
  hybrid.set_bytes(std::string(AsStringView(cipherWithTag)));
  // The two empty arguments must leave no trace: the expected bytes hold just the sender key and
  // the ciphertext.
  const auto ies =
      Records::IesEcP256Sha256Aes256CbcSha256Bytes::CreateWith(ephemeral, Repeat(0x66, 48), {}, {});
  // 52 characters give the length byte 34 hex in the key-id row.
  const std::string keyId(52, 'k');

  const auto ecHalf = Records::CryptoKey::FromCanonicalKey(PublicPoint(lowY, highX));
  const auto mlKemHalf = Records::CryptoKey::CreateWith(Repeat(0x77, 1184), KEY_ALGO_ML_KEM, KEY_TYPE_PUBLIC);

  // The algorithm stays at its default of zero, which is not written, so the record starts
  // directly with its bytes field.
  SymEncryptedBytes obsolete;
  obsolete.set_bytes("\x01");
  KdfParamsArgon2 noAssociatedData = argon2;
  // Setting the field to empty text must encode the same as leaving it unset, or the parameter
  // bytes would change.
  noAssociatedData.set_associated_data("");

  return {
      {"typed message", Encode(Records::TypedMessage::Create("abc", Bytes{1, 2})),
       Hex("0A 03 61 62 63 12 02 01 02")},
      {"typed message without type", Encode(Records::TypedMessage::Create("", Bytes{1, 2})),
       Hex("12 02 01 02")},
      {"padded empty text", Encode(Records::PaddedData::CreateWith("", "pppppppppp")),
       Concat({Hex("12 0A"), ToBytes("pppppppppp")})},
      {"aes key", Encode(Records::CryptoKey::CreateAes(key32)), Concat({Hex("08 02 10 01 1A 20"), key32})},
      {"aes key without type",
       Encode(Records::CryptoKey::CreateWith(key32, KEY_ALGO_AES, KEY_TYPE_UNSPECIFIED)),
       Concat({Hex("08 02 1A 20"), key32})},
      {"packed usages", Encode(withUsages), Hex("22 02 01 02")},
      {"ec public key with high x", Encode(PublicPoint(highX, lowY)),
       Concat({Hex("0A 21 00"), highX, Hex("12 20"), lowY, Hex("18 01")})},
      {"ec private key", Encode(scalar), Concat({Hex("0A 20"), Repeat(0x44, 32), Hex("10 01")})},
      {"sha3-256 hash", Encode(Records::CryptoHash::CreateHash(key32, HASH_ALGO_SHA3X256)),
       Concat({Hex("08 B6 02 12 20"), key32})},
      {"sha3-512 hash", Encode(Records::CryptoHash::CreateHash(Repeat(0x11, 64), HASH_ALGO_SHA3X512)),
       Concat({Hex("08 C0 02 12 40"), Repeat(0x11, 64)})},
      {"sha-256 hash", Encode(Records::CryptoHash::CreateHash(key32, HASH_ALGO_SHA256)),
       Concat({Hex("08 D2 01 12 20"), key32})},
      {"aes-gcm record", Encode(Records::AesGcmBytes::CreateWith(nonce, 16, cipherWithTag)),
       Concat({Hex("12 0C"), nonce, Hex("18 10 52 15"), cipherWithTag})},
      {"aes-gcm record without mac length", Encode(Records::AesGcmBytes::CreateWith(nonce, 0, {})),
       Concat({Hex("12 0C"), nonce})},
      {"obsolete container omits its algorithm", Encode(obsolete), Hex("12 01 01")},
      {"default argon2 parameters", Encode(kdf), Hex("08 06 12 06 08 14 10 10 18 02")},
      {"argon2 without associated data", Encode(noAssociatedData), Hex("08 14 10 10 18 02")},
      {"password container", Encode(password),
       Concat({LengthDelimited(0x1A, ToBytes("c2FsdA==")), LengthDelimited(0x22, Encode(sym)),
               LengthDelimited(0x2A, Encode(kdf))})},
      {"hybrid ciphertext", Encode(hybrid),
       Concat({LengthDelimited(0x1A, Encode(ephemeral)), Hex("22 C0 08"), Repeat(0x55, 1088),
               LengthDelimited(0x2A, cipherWithTag)})},
      {"hybrid container", Encode(Records::AsymEncryptedBytes::CreateWith(hybrid)),
       Concat({Hex("08 03"), LengthDelimited(0x12, Encode(hybrid))})},
      {"ies ciphertext", Encode(ies),
       Concat({LengthDelimited(0x1A, Encode(ephemeral)), LengthDelimited(0x22, Repeat(0x66, 48))})},
      {"ies container", Encode(Records::AsymEncryptedBytes::CreateWith(ies)),
       Concat({Hex("08 02"), LengthDelimited(0x12, Encode(ies))})},
      {"container with key id",
       Encode(Records::AsymEncryptedBytesWithKeyId::Create(Records::AsymEncryptedBytes::CreateWith(hybrid),
                                                           keyId)),
       Concat({LengthDelimited(0x0A, Encode(Records::AsymEncryptedBytes::CreateWith(hybrid))), Hex("12 34"),
               ToBytes(keyId)})},
      {"hybrid public key", Encode(Records::HybridEcMlKemPublicKey::CreateWith(ecHalf, mlKemHalf)),
       Concat({LengthDelimited(0x0A, Encode(ecHalf)), LengthDelimited(0x12, Encode(mlKemHalf))})},
      {"hybrid public key with an empty half",
       Encode(Records::HybridEcMlKemPublicKey::CreateWith(CryptoKey(), {})), Hex("0A 00")},
      {"bare ml-kem key of no bytes", Encode(Records::MlKemPublicKey::CreateWith({})), {}},
  };
}

TEST(RecordLayoutTest, EncodingsMatchLiteralBytes) {
  // EXPECT lets the loop go on after a mismatch, so one run reports each layout that changed, by
  // name.
  for (const auto& c : LayoutCases()) {
    EXPECT_EQ(c.actual, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace Vorkel::Common::Proto
