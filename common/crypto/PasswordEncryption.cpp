/*
 * Derives keys from passwords with Argon2 and uses them to encrypt data into self-describing
 * records. Every derivation ends in Argon2, which checks its bounds before allocating.
 * PasswordEncrypt stores the salt and parameters beside the ciphertext, and PasswordDecrypt
 * derives the same key from them; the prefix and the associated data are not stored, so the reader
 * must supply them again. The typed forms serialize a message and go through these two functions.
 * Scope guards wipe intermediate password, key and plaintext buffers, also when an exception
 * leaves the function.
 */
#include "common/crypto/PasswordEncryption.h"

#include <argon2.h>

#include <stdexcept>

#include "common/crypto/OpenSslHelpers.h"
#include "common/crypto/RandomValues.h"
#include "common/crypto/SymmetricEncryption.h"
#include "common/proto/Errors.h"

namespace Vorkel::Common::Crypto::CryptoUtils {
namespace {

// Argon2 casts the variant straight to argon2_type, so the codes have to agree with the library's.
static_assert(static_cast<int>(Argon2Variant::D) == Argon2_d);
static_assert(static_cast<int>(Argon2Variant::I) == Argon2_i);
static_assert(static_cast<int>(Argon2Variant::Id) == Argon2_id);

constexpr int32_t kDefaultIterations = 20;
constexpr int32_t kDefaultParallelism = 2;
// The exponents count KiB: 13 gives 8 MiB and 16 gives 64 MiB.
constexpr int32_t kLegacyMemoryPowerOf2 = 13;
constexpr int32_t kDefaultMemoryPowerOf2 = 16;
// Both sides are doubled to keep the factor 3.5 in integers: 2 * 4,587,520 = 7 * 20 * 65,536 =
// 9,175,040. Changing a default without the bound stops the build.
static_assert(2 * kMaxArgon2PassKiB == 7 * kDefaultIterations * (uint64_t{1} << kDefaultMemoryPowerOf2),
              "the work bound is 3.5 times the written parameter set's");
// Counted in raw bytes; the record holds the salt as base64 text.
constexpr int kSaltLength = 64;
constexpr int32_t kAesKeyLength = 32;
constexpr int32_t kPasswordHashLength = 128;

// This text enters the derivation, so changing it would make records without parameters impossible
// to decrypt.
constexpr std::string_view kLegacyAssociatedDataText = "Vorkel password key derivation";

// The two default sets differ only in memory; passes and lanes are shared.
Proto::KdfParamsArgon2 DefaultArgon2Parameters(int32_t memoryPowerOf2) {
  Proto::KdfParamsArgon2 parameters;
  parameters.set_iterations(kDefaultIterations);
  parameters.set_memory_power_of2(memoryPowerOf2);
  parameters.set_parallelism(kDefaultParallelism);
  return parameters;
}

// Applies the bounds in an order that keeps the arithmetic exact. Zero and negative passes or
// lanes are refused here, before any cast to an unsigned type.
void RequireArgon2Limits(const Argon2Parameters& parameters) {
  if (parameters.passes < 1 || parameters.passes > kMaxArgon2Passes) {
    throw ArgumentError("Argon2 takes 1 to " + std::to_string(kMaxArgon2Passes) + " passes, not " +
                        std::to_string(parameters.passes) + ".");
  }
  if (parameters.lanes < 1 || parameters.lanes > kMaxArgon2Lanes) {
    throw ArgumentError("Argon2 takes 1 to " + std::to_string(kMaxArgon2Lanes) + " lanes, not " +
                        std::to_string(parameters.lanes) + ".");
  }
  if (parameters.memoryKiB > kMaxArgon2MemoryKiB) {
    throw ArgumentError("Argon2 may use at most " + std::to_string(kMaxArgon2MemoryKiB) +
                        " KiB of memory, not " + std::to_string(parameters.memoryKiB) + " KiB.");
  }
  // Passes are at least 1 and both factors are already bounded, so the product cannot overflow.
  // With 256 MiB, 17 passes give 4,456,448 and are accepted, while 18 give 4,718,592 and exceed
  // 4,587,520.
  if (static_cast<uint64_t>(parameters.passes) * parameters.memoryKiB > kMaxArgon2PassKiB) {
    throw ArgumentError("Argon2 may make at most " + std::to_string(kMaxArgon2PassKiB) +
                        " KiB of memory passes, not " + std::to_string(parameters.passes) + " passes over " +
                        std::to_string(parameters.memoryKiB) + " KiB.");
  }
  // The library takes a 32-bit length, so a larger one would be cut by the cast in Argon2.
  if (parameters.tagLength > UINT32_MAX) throw ArgumentError("The Argon2 output length is too large.");
}

// Refuses an oversized input instead of truncating its length, which would leave part of it out of
// the derivation.
uint32_t Length32(std::span<const uint8_t> bytes, std::string_view what) {
  if (bytes.size() > UINT32_MAX) throw ArgumentError("The Argon2 " + std::string(what) + " is too long.");
  return static_cast<uint32_t>(bytes.size());
}

// libargon2 takes non-const pointers but only writes to the inputs when asked to clear them, which we never
// do.
uint8_t* Writable(std::span<const uint8_t> bytes) { return const_cast<uint8_t*>(bytes.data()); }

// Serializes the message and encrypts the bytes with the default parameters and no prefix. Only
// the serialized copy is wiped; the message stays the caller's to clear.
Proto::PasswordEncryptedBytes EncryptRecord(const google::protobuf::MessageLite& plaintextRecord,
                                            std::string_view password,
                                            const google::protobuf::MessageLite* associatedData) {
  Bytes plaintext = Proto::ProtoBase::GetByteArray(plaintextRecord);
  // The guard refers to the buffer, so it is declared after it and destroyed before it.
  OpenSsl::WipeOnExit wipe(plaintext);
  return PasswordEncrypt(plaintext, password, associatedData);
}

// Typed-data lists here carry keys, so their item bytes are wiped on every way out of the scope.
class WipeItemsOnExit {
 public:
  // Keeps a reference, so the list must outlive the guard.
  explicit WipeItemsOnExit(Proto::TypedDataList& list) : list_(list) {}
  WipeItemsOnExit(const WipeItemsOnExit&) = delete;
  WipeItemsOnExit& operator=(const WipeItemsOnExit&) = delete;
  ~WipeItemsOnExit() {
    for (auto& item : *list_.mutable_items()) OpenSsl::Wipe(*item.mutable_data_bytes());
  }

 private:
  Proto::TypedDataList& list_;
};

// The reference points into the list and is valid only while the list lives. The check comes first
// because items(0) on an empty list has no element to return.
const Proto::TypedData& FirstItem(const Proto::TypedDataList& list) {
  if (list.items().empty()) throw std::out_of_range("The decrypted list holds no item.");
  return list.items(0);
}

}  // namespace

// The spans in the parameters are borrowed, so the caller's buffers must stay alive until this
// returns. Nothing is returned on failure: each refusal throws.
Bytes Argon2(const Argon2Parameters& parameters) {
  RequireArgon2Limits(parameters);
  // Allocated only after the limits have passed.
  Bytes tag(parameters.tagLength);
  argon2_context context{};
  context.out = tag.data();
  context.outlen = static_cast<uint32_t>(tag.size());
  context.pwd = Writable(parameters.password);
  context.pwdlen = Length32(parameters.password, "password");
  context.salt = Writable(parameters.salt);
  context.saltlen = Length32(parameters.salt, "salt");
  context.secret = Writable(parameters.secret);
  context.secretlen = Length32(parameters.secret, "secret");
  context.ad = Writable(parameters.associatedData);
  context.adlen = Length32(parameters.associatedData, "associated data");
  // The limits checked above make this cast and the two below lossless.
  context.t_cost = static_cast<uint32_t>(parameters.passes);
  context.m_cost = static_cast<uint32_t>(parameters.memoryKiB);
  context.lanes = static_cast<uint32_t>(parameters.lanes);
  // The lanes are filled one after the other: the application starts no threads of its own here.
  context.threads = 1;
  // The version is mixed into the hash, so another one would yield different keys for existing
  // records.
  context.version = ARGON2_VERSION_13;
  // These flags ask for no clearing of the password or the secret, which is what Writable relies
  // on.
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int status = argon2_ctx(&context, static_cast<argon2_type>(parameters.variant));
  if (status != ARGON2_OK) {
    OpenSsl::Wipe(tag);
    const std::string reason = argon2_error_message(status);
    // A failed allocation says nothing about the parameters, so it gets its own exception type.
    // Other statuses are reported as argument errors, for example two lanes over 8 KiB, where
    // Argon2 needs 8 KiB for each lane.
    if (status == ARGON2_MEMORY_ALLOCATION_ERROR) throw CryptographicError("Argon2 failed: " + reason + ".");
    throw ArgumentError("Argon2 refused its parameters: " + reason + ".");
  }
  return tag;
}

Argon2Variant GetArgon2Variant(Proto::KdfType type) {
  switch (type) {
    case Proto::KDF_TYPE_ARGON2_DEFAULT:
      return Argon2Variant::Id;
    case Proto::KDF_TYPE_ARGON2_LEGACY:
      return Argon2Variant::I;
    default:
      throw ArgumentError("The key-derivation type " + Proto::EnumText(type) + " is not supported.");
  }
}

// Built on the first call and shared afterwards, so the reference stays valid for callers that
// keep it.
const Bytes& LegacyArgon2AssociatedData() {
  static const Bytes associatedData = GetBytesFromUtfString(kLegacyAssociatedDataText);
  return associatedData;
}

// Turns text and record fields into raw Argon2 inputs: the text becomes bytes, the salt is decoded
// and the exponent is expanded. Iterations and lanes pass through unchanged, as Argon2 checks
// them.
Bytes DeriveBytesArgon2(int32_t length, std::string_view input, std::string_view saltBase64,
                        const Proto::KdfParamsArgon2& parameters, Argon2Variant variant) {
  // Checked before the cast to size_t below, which would turn -1 into an enormous length.
  if (length < 0) throw ArgumentError("A derived length cannot be negative: " + std::to_string(length) + ".");
  Bytes password = GetBytesFromUtfString(input);
  OpenSsl::WipeOnExit wipe(password);
  const Bytes salt = Base64::Decode(saltBase64);
  // The unsigned cast gives negative exponents a defined result: -1 becomes 4,294,967,295, which
  // leaves 31, so 2^31 KiB is requested and refused by the memory limit. An exponent of 32 wraps
  // to 0 and asks for 1 KiB, which the library refuses as too little.
  const uint32_t memoryExponent = static_cast<uint32_t>(parameters.memory_power_of2()) % 32;
  return Argon2({.variant = variant,
                 .password = password,
                 .salt = salt,
                 .secret = {},
                 .associatedData = AsBytes(parameters.associated_data()),
                 .passes = parameters.iterations(),
                 .memoryKiB = uint64_t{1} << memoryExponent,
                 .lanes = parameters.parallelism(),
                 .tagLength = static_cast<size_t>(length)});
}

Bytes DeriveBytes(int32_t length, std::string_view password, std::string_view saltBase64,
                  const Proto::KdfParams& kdfParams, std::string_view prefix) {
  // Resolved before the parameters are parsed, so an unsupported type is reported as such even
  // when its parameter bytes are malformed.
  const Argon2Variant variant = GetArgon2Variant(kdfParams.kdf_type());
  const auto parameters = Proto::CreateFromByteString<Proto::KdfParamsArgon2>(kdfParams.kdf_params());
  std::string input;
  // The guard reads the string's address and size when it is destroyed, so it covers the text
  // appended below.
  OpenSsl::WipeOnExit wipe(input);
  // Reserving the full size keeps the appends from reallocating, which would leave a copy of the
  // password in freed memory outside the guard's reach.
  input.reserve(prefix.size() + password.size());
  // No separator is added, so prefix "app:" with password "pw" gives the same key as password
  // "app:pw" with no prefix.
  input.append(prefix).append(password);
  return DeriveBytesArgon2(length, input, saltBase64, parameters, variant);
}

// The derived bytes are copied into the key record and the local buffer is wiped. The returned key
// still holds them, so callers here guard its key_bytes.
Proto::CryptoKey DeriveAesKey(std::string_view password, std::string_view saltBase64,
                              const Proto::KdfParams& kdfParams, std::string_view prefix) {
  Bytes keyBytes = DeriveBytes(kAesKeyLength, password, saltBase64, kdfParams, prefix);
  OpenSsl::WipeOnExit wipe(keyBytes);
  return Proto::Records::CryptoKey::CreateAes(keyBytes);
}

Bytes GetPasswordHash(std::string_view password, std::string_view saltBase64,
                      const Proto::KdfParams& kdfParams, std::string_view prefix) {
  return DeriveBytes(kPasswordHashLength, password, saltBase64, kdfParams, prefix);
}

Proto::KdfParams GetKdfParamsDefaults(std::optional<Proto::KdfType> type) {
  const Proto::KdfType chosen = type.value_or(Proto::KDF_TYPE_ARGON2_DEFAULT);
  std::optional<std::string> defaults = GetKdfParamsDefaultsInternal(chosen);
  // The internal lookup only reports that a type has no defaults; this is where that becomes an
  // exception.
  if (!defaults) {
    throw ArgumentNullError("The key-derivation type " + Proto::EnumText(chosen) +
                            " has no default parameters.");
  }
  Proto::KdfParams params;
  params.set_kdf_type(chosen);
  params.set_kdf_params(*std::move(defaults));
  return params;
}

// The result is already encoded, because KdfParams carries its parameters as opaque bytes whose
// meaning depends on the type.
std::optional<std::string> GetKdfParamsDefaultsInternal(Proto::KdfType type) {
  switch (type) {
    case Proto::KDF_TYPE_ARGON2_DEFAULT:
      return Proto::ProtoBase::GetByteString(DefaultArgon2Parameters(kDefaultMemoryPowerOf2));
    case Proto::KDF_TYPE_ARGON2_LEGACY:
      return Proto::ProtoBase::GetByteString(DefaultArgon2Parameters(kLegacyMemoryPowerOf2));
    default:
      return std::nullopt;
  }
}

Proto::PasswordEncryptedBytes PasswordEncrypt(std::span<const uint8_t> data, std::string_view password,
                                              const google::protobuf::MessageLite* associatedData,
                                              const Proto::KdfParams* kdfParams, std::string_view prefix) {
  Proto::PasswordEncryptedBytes record;
  *record.mutable_kdf_params() = kdfParams ? *kdfParams : GetKdfParamsDefaults();
  // A new salt for each record gives the same password a different key each time.
  const std::string salt = GetRandomBytesToString(kSaltLength);
  // Derives from the parameters stored in the record rather than from the argument, so what the
  // reader finds is what was used.
  Proto::CryptoKey key = DeriveAesKey(password, salt, record.kdf_params(), prefix);
  OpenSsl::WipeOnExit wipe(*key.mutable_key_bytes());
  record.set_salt(salt);
  // The message's serialized form is what gets authenticated, so PasswordDecrypt needs exactly
  // these bytes.
  const Bytes gcmAssociatedData = associatedData ? Proto::ProtoBase::GetByteArray(*associatedData) : Bytes{};
  *record.mutable_bytes() = SymEncrypt(data, key, gcmAssociatedData);
  return record;
}

// The record is taken by mutable reference because missing parameters are filled in. That happens
// before the key is derived, so the record keeps them even if decryption then throws.
Bytes PasswordDecrypt(Proto::PasswordEncryptedBytes& record, std::string_view password,
                      std::span<const uint8_t> associatedData, std::string_view prefix) {
  if (!record.has_kdf_params()) {
    // Starts from the legacy defaults of 20 passes, 8 MiB and 2 lanes and adds the associated
    // data, which the plain legacy set lacks and without which the key would differ.
    Proto::KdfParamsArgon2 legacy = DefaultArgon2Parameters(kLegacyMemoryPowerOf2);
    legacy.set_associated_data(std::string(AsStringView(LegacyArgon2AssociatedData())));
    *record.mutable_kdf_params() = Proto::Records::KdfParams::Create(Proto::KDF_TYPE_ARGON2_LEGACY, legacy);
  }
  Proto::CryptoKey key = DeriveAesKey(password, record.salt(), record.kdf_params(), prefix);
  OpenSsl::WipeOnExit wipe(*key.mutable_key_bytes());
  // This associated data belongs to AES-GCM and is separate from the Argon2 associated data held
  // in the parameters.
  return SymDecrypt(record.bytes(), key, associatedData);
}

Proto::PasswordEncryptedBytes PasswordEncryptString(std::string_view value, std::string_view password,
                                                    const google::protobuf::MessageLite* associatedData) {
  Proto::StringObject object = Proto::Records::StringObject::CreateWithString(value);
  // The object holds its own copy of the text, which is wiped here in addition to the serialized
  // bytes wiped by EncryptRecord.
  OpenSsl::WipeOnExit wipe(*object.mutable_value());
  return EncryptRecord(object, password, associatedData);
}

std::string PasswordDecryptString(Proto::PasswordEncryptedBytes& record, std::string_view password,
                                  std::span<const uint8_t> associatedData) {
  Bytes plaintext = PasswordDecrypt(record, password, associatedData);
  OpenSsl::WipeOnExit wipe(plaintext);
  // The plaintext is a serialized StringObject rather than bare text, so this reads what
  // PasswordEncryptString wrote.
  Proto::StringObject object = Proto::Create<Proto::StringObject>(plaintext);
  return std::move(*object.mutable_value());
}

Proto::PasswordEncryptedBytes PasswordEncryptTypedData(const Proto::TypedDataList& list,
                                                       std::string_view password,
                                                       const google::protobuf::MessageLite* associatedData) {
  return EncryptRecord(list, password, associatedData);
}

// Wipes the serialized bytes, but the returned list still holds the item data. The key readers
// below put a WipeItemsOnExit on it for that reason.
Proto::TypedDataList PasswordDecryptTypedData(Proto::PasswordEncryptedBytes& record,
                                              std::string_view password,
                                              std::span<const uint8_t> associatedData) {
  Bytes plaintext = PasswordDecrypt(record, password, associatedData);
  OpenSsl::WipeOnExit wipe(plaintext);
  return Proto::Create<Proto::TypedDataList>(plaintext);
}

// Wraps the key in a list of one item that also records its data type, which lets the reader tell
// a key from a key pair. The list holds a copy of the key, hence the guard.
Proto::PasswordEncryptedBytes PasswordEncryptCryptoKey(const Proto::CryptoKey& key, std::string_view password,
                                                       const google::protobuf::MessageLite* associatedData) {
  Proto::TypedDataList list = Proto::Records::TypedDataList::Create(Proto::Records::TypedData::Create(key));
  WipeItemsOnExit wipe(list);
  return PasswordEncryptTypedData(list, password, associatedData);
}

// Same layout as for a single key, with the pair as the only item.
Proto::PasswordEncryptedBytes PasswordEncryptCryptoKeyPair(
    const Proto::CryptoKeyPair& pair, std::string_view password,
    const google::protobuf::MessageLite* associatedData) {
  Proto::TypedDataList list = Proto::Records::TypedDataList::Create(Proto::Records::TypedData::Create(pair));
  WipeItemsOnExit wipe(list);
  return PasswordEncryptTypedData(list, password, associatedData);
}

Proto::CryptoKey PasswordDecryptCryptoKey(Proto::PasswordEncryptedBytes& record, std::string_view password,
                                          std::span<const uint8_t> associatedData) {
  Proto::TypedDataList list = PasswordDecryptTypedData(record, password, associatedData);
  WipeItemsOnExit wipe(list);
  // The return value is built before the guard runs, so the caller receives the key intact while
  // the list's copy is wiped.
  return Proto::Records::TypedData::AsCryptoKey(FirstItem(list));
}

Proto::CryptoKeyPair PasswordDecryptCryptoKeyPair(Proto::PasswordEncryptedBytes& record,
                                                  std::string_view password,
                                                  std::span<const uint8_t> associatedData) {
  Proto::TypedDataList list = PasswordDecryptTypedData(record, password, associatedData);
  WipeItemsOnExit wipe(list);
  // An item holding a single key is refused here, after the password has already proved correct.
  return Proto::Records::TypedData::AsCryptoKeyPair(FirstItem(list));
}

}  // namespace Vorkel::Common::Crypto::CryptoUtils
