/*
 * Wraps key records into CryptoKey, which holds the serialized bytes beside an algorithm and type
 * label, and turns them back into typed records. The create functions take the labels as given;
 * the conversions back compare them with what the target record requires and throw
 * ApplicationError on a mismatch. Pairs are built and read half by half through the same
 * functions, and the TypedData accessors apply a similar tag check one level further out.
 */
#include "common/proto/Keys.h"

namespace Vorkel::Common::Proto::Records {
namespace {

// The first argument is what the record type demands, taken from its traits; the second is the
// label found on the key.
[[noreturn]] void ThrowEccAlgoMismatch(KeyAlgo recordAlgo, KeyAlgo keyAlgo) {
  throw ApplicationError("The EC key record has algorithm " + EnumText(recordAlgo) + " but the key says " +
                         EnumText(keyAlgo) + "; the key cannot be read as an EC key.");
}

[[noreturn]] void ThrowEccTypeMismatch(KeyType recordType, KeyType keyType) {
  throw ApplicationError("The EC key record has key type " + EnumText(recordType) + " but the key says " +
                         EnumText(keyType) + "; the key cannot be read as an EC key.");
}

template <class TRecord>
TRecord ToCheckedEcc(const Proto::CryptoKey& key) {
  auto record = Proto::CreateFromByteString<TRecord>(key.key_bytes());
  // Parsing alone cannot tell the key kinds apart: a public key's bytes also parse as a private
  // key, with x landing in d. The labels are what rejects such a mix-up.
  if (CanonicalKeyTraits<TRecord>::kKeyAlgo != key.key_algo()) {
    ThrowEccAlgoMismatch(CanonicalKeyTraits<TRecord>::kKeyAlgo, key.key_algo());
  }
  if (CanonicalKeyTraits<TRecord>::kKeyType != key.key_type()) {
    ThrowEccTypeMismatch(CanonicalKeyTraits<TRecord>::kKeyType, key.key_type());
  }
  return record;
}

template <class TRecord>
TRecord ToCheckedHybrid(const Proto::CryptoKey& key, KeyType expectedType) {
  if (key.key_algo() != KEY_ALGO_HYBRID_EC_ML_KEM) {
    throw ApplicationError("The key is not a hybrid EC + ML-KEM key; its algorithm is " +
                           EnumText(key.key_algo()));
  }
  if (key.key_type() != expectedType) {
    throw ApplicationError("The hybrid key is not of the expected kind; its key type is " +
                           EnumText(key.key_type()));
  }
  // Empty bytes parse to a record with neither half, so callers must still check which halves are
  // present.
  return Proto::CreateFromByteString<TRecord>(key.key_bytes());
}

}  // namespace

// The bytes are copied unchecked, so whether they suit the labels is up to the caller.
Proto::CryptoKey CryptoKey::CreateWith(std::span<const uint8_t> keyBytes, KeyAlgo algo, KeyType type) {
  Proto::CryptoKey key;
  key.set_key_algo(algo);
  key.set_key_type(type);
  key.set_key_bytes(std::string(AsStringView(keyBytes)));
  return key;
}

Proto::CryptoKey CryptoKey::CreateWith(const google::protobuf::MessageLite& keyRecord, KeyAlgo algo,
                                       KeyType type) {
  Proto::CryptoKey key;
  key.set_key_algo(algo);
  key.set_key_type(type);
  // An empty record serializes to zero bytes, so the labels may be all that the key carries.
  key.set_key_bytes(ProtoBase::GetByteString(keyRecord));
  return key;
}

Proto::CryptoKey CryptoKey::CreateAes(std::span<const uint8_t> keyBytes) {
  return CreateWith(keyBytes, KEY_ALGO_AES, KEY_TYPE_SYMMETRIC);
}

Proto::EccPublicKey CryptoKey::ToEccPublicKey(const Proto::CryptoKey& key) {
  return ToCheckedEcc<Proto::EccPublicKey>(key);
}

Proto::EccPrivateKey CryptoKey::ToEccPrivateKey(const Proto::CryptoKey& key) {
  return ToCheckedEcc<Proto::EccPrivateKey>(key);
}

Proto::HybridEcMlKemPublicKey CryptoKey::ToHybridEcMlKemPublicKey(const Proto::CryptoKey& key) {
  return ToCheckedHybrid<Proto::HybridEcMlKemPublicKey>(key, KEY_TYPE_PUBLIC);
}

Proto::HybridEcMlKemPrivateKey CryptoKey::ToHybridEcMlKemPrivateKey(const Proto::CryptoKey& key) {
  return ToCheckedHybrid<Proto::HybridEcMlKemPrivateKey>(key, KEY_TYPE_PRIVATE);
}

std::string CryptoKey::Explain(const Proto::CryptoKey& key) {
  return "Key of " + std::to_string(key.key_bytes().size()) + " bytes, algorithm " +
         EnumText(key.key_algo()) + std::string(kExplainClosing);
}

Proto::CryptoKeyPair CryptoKeyPair::Create(const Proto::EccKeyPair& eccPair) {
  // The getters return an empty record for a half that is not set, so the result has both halves,
  // the absent one with empty key bytes.
  return Create(eccPair.public_key(), eccPair.private_key());
}

Proto::CryptoKeyPair CryptoKeyPair::CreateWith(const Proto::CryptoKeyPair& eccPair,
                                               const Proto::CryptoKeyPair& mlKemPair) {
  // Reading an unset key field gives a default key that looks like a present but empty one.
  // Testing presence first keeps a missing half missing inside the hybrid record.
  auto half = [](bool present, const Proto::CryptoKey& key) {
    return present ? std::optional<Proto::CryptoKey>(key) : std::nullopt;
  };
  // The outer pair gets both keys even when the inputs lack halves; what is missing shows only
  // within the hybrid records.
  Proto::CryptoKeyPair pair;
  *pair.mutable_private_key() = CryptoKey::CreateWith(
      HybridEcMlKemPrivateKey::CreateWith(half(eccPair.has_private_key(), eccPair.private_key()),
                                          half(mlKemPair.has_private_key(), mlKemPair.private_key())),
      KEY_ALGO_HYBRID_EC_ML_KEM, KEY_TYPE_PRIVATE);
  *pair.mutable_public_key() = CryptoKey::CreateWith(
      HybridEcMlKemPublicKey::CreateWith(half(eccPair.has_public_key(), eccPair.public_key()),
                                         half(mlKemPair.has_public_key(), mlKemPair.public_key())),
      KEY_ALGO_HYBRID_EC_ML_KEM, KEY_TYPE_PUBLIC);
  return pair;
}

Proto::EccKeyPair CryptoKeyPair::ToEccKeyPair(const Proto::CryptoKeyPair& pair) {
  Proto::EccKeyPair eccPair;
  // Absent halves stay absent. A present half that fails its check makes the whole conversion
  // throw, and the public half is read first, so its error wins if both are bad.
  if (pair.has_public_key()) *eccPair.mutable_public_key() = CryptoKey::ToEccPublicKey(pair.public_key());
  if (pair.has_private_key()) *eccPair.mutable_private_key() = CryptoKey::ToEccPrivateKey(pair.private_key());
  return eccPair;
}

// Stands outside the unnamed namespace, so it has external linkage. The expected kind is passed
// with its article, as in "a key", to fit the sentence.
void ThrowWrongDataType(DataType actual, std::string_view expectedWhat) {
  throw ApplicationError("The typed data holds data type " + EnumText(actual) + ", not " +
                         std::string(expectedWhat) + ".");
}

Proto::CryptoKey TypedData::AsCryptoKey(const Proto::TypedData& typed) {
  // The tag is tested before parsing, so a wrong tag is reported as such even if the bytes are
  // broken too.
  if (typed.data_type() != DATA_TYPE_CRYPTO_KEY) ThrowWrongDataType(typed.data_type(), "a key");
  return Proto::CreateFromByteString<Proto::CryptoKey>(typed.data_bytes());
}

Proto::CryptoKeyPair TypedData::AsCryptoKeyPair(const Proto::TypedData& typed) {
  if (typed.data_type() != DATA_TYPE_CRYPTO_KEY_PAIR) ThrowWrongDataType(typed.data_type(), "a key pair");
  return Proto::CreateFromByteString<Proto::CryptoKeyPair>(typed.data_bytes());
}

}  // namespace Vorkel::Common::Proto::Records
